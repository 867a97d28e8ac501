// vantrel header PIECE: the fields of a piece's header.
#include "command.h"
#include "json.h"
#include "piece_set_check.h"
#include "set_names.h"
#include "stamina.h"
#include "text_out.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <utility>
#include <vector>

namespace cli {
namespace {

struct HeaderOptions {
    std::string Piece;
    bool Json = false;
};

// Names are passed as the header gives them, without the LineText that PrintText applies. An empty
// join_name means that the stored name cannot serve as a file name.
void PrintJson(const stamina::PieceInfo& info) {
    const stamina::SplitHeader& h = info.Record;
    const std::string date = stamina::IsoDate(h.OriginalDate);
    JsonObject out;
    out.Field("piece", h.PieceNumber).Field("count", h.PieceCount);
    out.Field("original_name", stamina::StoredName(h)).Field("join_name", stamina::TargetNameOf(h));
    // An unknown date becomes a JSON null, where PrintText writes <Unknown>, so a script need not
    // know that word.
    if (date.empty()) out.Raw("original_date", "null");
    else out.Field("original_date", date);
    out.Field("original_size", info.OriginalSize).Field("data_offset", info.DataOffset);
    out.Field("data_length", info.DataLength).Field("piece_size", info.PieceSize);
    out.Field("whole_crc32", CrcText(info.WholeCrc, true)).Field("data_crc32", CrcText(info.DataCrc, true));
    // The format version is kept in the field called Reserved0.
    std::cout << out.Field("version", h.Reserved0).Text() << '\n';
}

void PrintText(const stamina::PieceInfo& info) {
    const stamina::SplitHeader& h = info.Record;
    const std::string date = stamina::IsoDate(h.OriginalDate), join = stamina::TargetNameOf(h);
    // All values are made into text first, so one loop can print them in this order; piece 3 of a
    // set of 12 reads "Piece: 3 of 12". Both names come from the header, which may be forged, so
    // they pass through LineText before they reach the terminal.
    const std::vector<std::pair<const char*, std::string>> lines = {
        {"Piece", std::to_string(h.PieceNumber) + " of " + std::to_string(h.PieceCount)},
        {"Original name", LineText(stamina::StoredName(h))},
        {"Joins as", join.empty() ? "<none: the name is no file name>" : LineText(join)},
        {"Original date", date.empty() ? "<Unknown>" : date},
        {"Original size", std::to_string(info.OriginalSize)},
        {"Data offset", std::to_string(info.DataOffset)},
        {"Data length", std::to_string(info.DataLength)},
        {"Piece size", std::to_string(info.PieceSize)},
        {"Whole-file CRC", CrcText(info.WholeCrc, false)},
        {"Data CRC", CrcText(info.DataCrc, false)},
        {"Format version", std::to_string(h.Reserved0)},
    };
    for (const auto& [label, value] : lines) std::cout << label << ": " << value << '\n';
}

// Exit 0 says only that ReadPieceInfo accepted the piece: the CRC values are printed as they were
// read, and nothing here compares them with the data.
int RunHeader(const HeaderOptions& options) {
    stamina::PieceInfo info;
    // `info` is used only past this check, so a file that is no piece prints no fields, just the
    // reason on standard error.
    if (stamina::Failure failed = stamina::ReadPieceInfo(options.Piece, info); failed.Failed())
        return Fail("not a piece: " + options.Piece + ": " + stamina::ErrorText(failed.Code));
    if (options.Json) PrintJson(info);
    else PrintText(info);
    // Brings a write error to light before FinishOutput looks at the stream, so lost output does
    // not end in exit 0.
    std::cout.flush();
    return kDone;
}

}  // namespace

void AddHeader(CLI::App& root, const std::shared_ptr<Common>& common, Work& work) {
    auto options = std::make_shared<HeaderOptions>();
    CLI::App* command = root.add_subcommand(
        "header", "The fields of a piece's header: number and count, original name, date and size, the piece's "
                  "share of the file, its CRC-32 values and the format version");
    command->add_option("PIECE", options->Piece, "any piece of a set")->required();
    command->add_flag("--json", options->Json, "one JSON document of the fields");
    // Reads 512 bytes: there is no progress to hide, but every command takes the switch.
    command->add_flag("-q,--quiet", common->Quiet, "no progress line");
    // `common` is left out because RunHeader has no use for it; Run's own pointer keeps it alive
    // while the switch is parsed.
    command->callback([options, &work] { work = [options] { return RunHeader(*options); }; });
}

}  // namespace cli
