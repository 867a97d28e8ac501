// Recovery pieces: written from the source beside a split, and used to rebuild lost or
// damaged data pieces during a join or in place.
#include "recovery_internal.h"

#include <isa-l/erasure_code.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace stamina {
namespace {

using namespace detail;

// The bytes of data piece `index` (0-based) of a set.
int64_t DataLengthOf(int index, int64_t per, int64_t size) { return std::min(per, size - index * per); }

// The bytes of a piece of `length` that fall into the stripe at `s`.
size_t InStripe(int64_t length, int64_t s, size_t stripe) {
    return static_cast<size_t>(std::clamp<int64_t>(length - s, 0, static_cast<int64_t>(stripe)));
}

// Fails for a file and names it.
int FailFor(const std::string& path, int code) {
    SetErrorFile(path);
    return FailWith(code);
}

}  // namespace

struct RecoveryDraft::State {
    std::string Source;
    Fd In;
    FileIdentity Id;
    RecoveryInfo Info;          // all but Number and ParityCrc, which differ by piece
    int First = 0;
    std::vector<std::string> Targets;
    std::vector<std::unique_ptr<PartialFile>> Outs;
    std::vector<uint32_t> ParityCrcs;
};

RecoveryDraft::RecoveryDraft() = default;
RecoveryDraft::~RecoveryDraft() = default;

void RecoveryDraft::Discard() { state_.reset(); }

uint32_t RecoveryDraft::WholeCrc() const { return state_ ? state_->Info.WholeCrc : 0; }

Failure DraftRecoveryPieces(const CrcProgress& progress, int64_t pieceSize, int count, int first, int last,
                            const std::string& source, const std::string& targetBase, RecoveryDraft& draft) {
    return detail::Outcome([&] {
        draft.state_.reset();
        if (int refusal = PieceSizeRefusal(pieceSize, 0); refusal != kOk) return Fail(refusal);
        if (count > kMaxRecoveryPieces) return Fail(kTooManyPieces);
        if (count < 1 || first < 1 || first > last || last > count) return Fail(kPieceOutOfRange);
        auto state = std::make_unique<RecoveryDraft::State>();
        state->Source = source;
        state->First = first;
        struct stat st {};
        state->In = OpenForRead(source, st);
        if (!state->In) return FailFor(source, RecordedCode());
        const int in = state->In.Get();
        const int64_t size = st.st_size, per = pieceSize - kPieceHeaderSize;
        if (int refusal = PieceSizeRefusal(pieceSize, size); refusal != kOk) return Fail(refusal);
        const int64_t pieces = PiecesFor(size, per);
        if (pieces > kMaxRecoveredSetPieces || pieces + count > 255) return Fail(kTooManyPieces);
        const int k = static_cast<int>(pieces), rows = last - first + 1;
        const int64_t shard = ShardLength(pieceSize, size);
        state->Id = IdentityOf(st);

        RecoveryInfo& info = state->Info;
        info.DataPieces = k;
        info.RecoveryPieces = count;
        info.PieceSize = pieceSize;
        info.OriginalSize = size;
        info.Date = ToOleDate(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
        // The name field exactly as the data pieces' headers hold it.
        SplitHeader record{};
        info.Name = CutAtCharacter(SplitFolder(source).second, kPieceNameSize);
        std::memcpy(record.OriginalName, info.Name.data(), info.Name.size());
        info.NameCrc = NameFieldCrc(record);

        // Each piece goes under a partial name, so a link planted at its name is replaced,
        // never followed, and nothing half-written ever has the final name.
        for (int j = first; j <= last; ++j) {
            state->Targets.push_back(targetBase + RecoveryExtension(j));
            const std::string& target = state->Targets.back();
            struct stat existing {};
            if (::stat(target.c_str(), &existing) == 0 && SameFile(existing, st))
                return FailFor(target, kPieceOverwritesSource);
            state->Outs.push_back(std::make_unique<PartialFile>());
            if (int code = state->Outs.back()->Create(target); code != 0) return FailFor(target, code);
            // Blocks of zero parity are left as holes, which must read as zeros.
            if (::ftruncate(state->Outs.back()->Get(), kPieceHeaderSize + shard) != 0) return FailFor(target, -errno);
        }

        const std::vector<unsigned char> matrix = CodeMatrix(k, last);
        StripeCoder coder(k, rows, &matrix[static_cast<size_t>((k + first - 1) * k)]);
        // The pieces' regions are read side by side; the system's read-ahead follows each.
        ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
        std::vector<StripeReader::Region> regions;
        for (int i = 0; i < k; ++i) regions.push_back({in, i * per, DataLengthOf(i, per, size)});
        // Two stripes of the data are held (one being read), one of the parity.
        const size_t stripe = StripeLength(2 * k + rows, shard);
        Buffers parity(static_cast<size_t>(rows), stripe);
        state->ParityCrcs.assign(static_cast<size_t>(rows), 0);

        Progress bytes(progress, size);
        int64_t done = 0;
        if (!bytes.Report(0)) return Fail(kOperationAborted);
        StripeReader reader(std::move(regions), shard, stripe);
        for (;;) {
            const StripeReader::Stripe data = reader.Next();
            if (data.Region >= 0) return FailFor(source, data.Error == kPieceTruncated ? kFileChanged : data.Error);
            if (data.Length == 0) break;
            coder.Run(data.Length, data.Buffers, parity.Pointers());
            for (size_t r = 0; r < static_cast<size_t>(rows); ++r) {
                state->ParityCrcs[r] = Crc32(state->ParityCrcs[r], parity[r], data.Length);
                if (!WriteOrSkipZeros(state->Outs[r]->Get(), parity[r], data.Length, kPieceHeaderSize + data.At))
                    return FailFor(state->Targets[r], -errno);
            }
            for (int i = 0; i < k; ++i) done += static_cast<int64_t>(InStripe(DataLengthOf(i, per, size), data.At, data.Length));
            if (!bytes.Report(done)) return Fail(kOperationAborted);
        }

        struct stat now {};
        if (::fstat(in, &now) != 0 || !(IdentityOf(now) == state->Id)) return FailFor(source, kFileChanged);
        for (int i = 0; i < k; ++i) {
            info.DataCrcs.push_back(reader.Crc(static_cast<size_t>(i)));
            info.WholeCrc = CombineCrc(info.WholeCrc, info.DataCrcs.back(), DataLengthOf(i, per, size));
        }
        // The data pieces' own pass over the file is spared.
        StoreCrc(state->Id, info.WholeCrc);
        draft.state_ = std::move(state);
        return 0;
    });
}

Failure CommitRecoveryPieces(RecoveryDraft& draft, uint32_t wholeCrc) {
    return detail::Outcome([&] {
        const std::unique_ptr<RecoveryDraft::State> state = std::move(draft.state_);
        if (!state) return Fail(kInvalidArgument);
        // The source must still be the file the data pieces were cut from, under its name.
        struct stat now {}, named {};
        if (::fstat(state->In.Get(), &now) != 0 || !(IdentityOf(now) == state->Id) ||
            ::stat(state->Source.c_str(), &named) != 0 || !(IdentityOf(named) == state->Id) ||
            state->Info.WholeCrc != wholeCrc)
            return FailFor(state->Source, kFileChanged);
        RecoveryInfo info = state->Info;
        for (size_t r = 0; r < state->Outs.size(); ++r) {
            info.Number = state->First + static_cast<int>(r);
            info.ParityCrc = state->ParityCrcs[r];
            unsigned char raw[kPieceHeaderSize];
            EncodeRecoveryHeader(info, raw);
            if (!WriteAt(state->Outs[r]->Get(), raw, sizeof raw, 0)) return FailFor(state->Targets[r], -errno);
        }
        for (size_t r = 0; r < state->Outs.size(); ++r)
            if (int code = state->Outs[r]->Commit(NeedsSync(state->Targets[r])); code != 0)
                return FailFor(state->Targets[r], code);
        return 0;
    });
}

Failure WriteRecoveryPieces(const CrcProgress& progress, int64_t pieceSize, int count, int first, int last,
                            const std::string& source, const std::string& targetBase, uint32_t wholeCrc) {
    RecoveryDraft draft;
    if (Failure failed = DraftRecoveryPieces(progress, pieceSize, count, first, last, source, targetBase, draft);
        failed.Failed())
        return failed;
    return CommitRecoveryPieces(draft, wholeCrc);
}

namespace {

// A piece that failed on the way; the plan learns of it and the run may start over.
struct Fault {
    bool Recovery = false;
    int Number = 0;     // 0: no piece is to blame
    int Error = kOk;    // negative: an errno value
};

// Whether the plan has the shape CheckRecoverySet gives it.
bool PlanFits(const RepairPlan& plan) {
    const int k = plan.Info.DataPieces;
    const auto n = static_cast<int>(plan.Recovery.size());
    if (k < 1 || k > kMaxRecoveredSetPieces || n > kMaxRecoveryPieces || k + n > 255 ||
        plan.Data.size() != static_cast<size_t>(k) || plan.Info.DataCrcs.size() != static_cast<size_t>(k) ||
        plan.Set.Record.PieceCount != k || plan.Set.PieceSize != plan.Info.PieceSize ||
        plan.Set.OriginalSize != plan.Info.OriginalSize || plan.Set.WholeCrc != plan.Info.WholeCrc ||
        plan.Set.PieceSize <= kPieceHeaderSize || plan.Set.PieceSize > kHeaderSizeLimit ||
        plan.Set.OriginalSize < 0 || plan.Set.OriginalSize > kHeaderSizeLimit ||
        PiecesFor(plan.Set.OriginalSize, plan.Set.PieceSize - kPieceHeaderSize) != k)
        return false;
    for (int i = 0; i < k; ++i)
        if (plan.Data[static_cast<size_t>(i)].Number != i + 1 || plan.Data[static_cast<size_t>(i)].Recovery) return false;
    for (int j = 0; j < n; ++j)
        if (plan.Recovery[static_cast<size_t>(j)].Number != j + 1 || !plan.Recovery[static_cast<size_t>(j)].Recovery)
            return false;
    return true;
}

// Refuses a plan that cannot be carried out, before anything is written.
int RefusePlan(const RepairPlan& plan) {
    if (!PlanFits(plan)) return Fail(kInvalidArgument);
    if (plan.Repairable()) return 0;
    SetErrorFile(plan.Data[static_cast<size_t>(plan.Damaged().front() - 1)].Path);
    return Fail(kNotRepairable);
}

// Reads a set stripe by stripe from its usable pieces, each opened and its header
// checked again, and rebuilds the stripes of the damaged data pieces from them.
class SetReader {
public:
    // `extraRows`: stripe buffers the caller needs besides the reader's.
    SetReader(const RepairPlan& plan, int extraRows);

    // The faults of the pieces that could not be opened as the plan has them.
    std::vector<Fault> Open();
    // The next stripe of every data piece; Length() is 0 at the end.
    std::vector<Fault> Read();
    int64_t At() const { return at_; }
    size_t Length() const { return length_; }
    // The longest stripe, once open.
    size_t Stripe() const { return stripe_; }
    int64_t Shard() const { return shard_; }
    // This stripe of data piece i (1-based), padded with zeros.
    unsigned char* Data(int i) const { return data_[static_cast<size_t>(i - 1)]; }
    unsigned char** DataPointers() { return data_.data(); }
    size_t Have(int i) const { return InStripe(LengthOf(i), at_, length_); }
    int64_t LengthOf(int i) const { return DataLengthOf(i - 1, per_, plan_.Set.OriginalSize); }
    int64_t OffsetOf(int i) const { return (i - 1) * per_; }
    // After the end: the pieces read whose bytes miss their CRC, and a rebuilt piece
    // that misses its own (the table does not fit the pieces).
    std::vector<Fault> Check() const;
    uint32_t DataCrc(int i) const { return crcs_[static_cast<size_t>(i - 1)]; }
    uint32_t WholeCrc() const;

private:
    struct Input {
        Fd File;
        bool Recovery;
        int Number;
        int64_t Length;
        uint32_t Expected;
    };
    Fault OpenInput(bool recovery, int number);

    const RepairPlan& plan_;
    int k_;
    int64_t per_, shard_;
    std::vector<int> lost_, used_;
    int extraRows_;
    std::vector<Input> inputs_;
    std::unique_ptr<StripeReader> reader_;
    std::unique_ptr<Buffers> rebuilt_;
    std::vector<unsigned char*> data_, out_;
    std::vector<uint32_t> crcs_;
    std::unique_ptr<StripeCoder> coder_;
    int64_t at_ = 0;
    size_t length_ = 0, stripe_ = 0;
};

SetReader::SetReader(const RepairPlan& plan, int extraRows)
    : plan_(plan),
      k_(plan.Info.DataPieces),
      per_(plan.Set.PieceSize - kPieceHeaderSize),
      shard_(ShardLength(plan.Set.PieceSize, plan.Set.OriginalSize)),
      lost_(plan.Damaged()),
      extraRows_(extraRows),
      data_(static_cast<size_t>(k_)),
      crcs_(static_cast<size_t>(k_)) {
    for (const RepairPiece& piece : plan.Recovery)
        if (piece.Usable() && used_.size() < lost_.size()) used_.push_back(piece.Number);
}

Fault SetReader::OpenInput(bool recovery, int number) {
    const RepairPiece& piece = (recovery ? plan_.Recovery : plan_.Data)[static_cast<size_t>(number - 1)];
    auto failed = [&](int code) { return Fault{recovery, number, code}; };
    struct stat st {};
    Input input{OpenForRead(piece.Path, st), recovery, number, 0, 0};
    if (!input.File) return failed(RecordedCode());
    if (recovery) {
        RecoveryInfo info;
        if (const int code = ReadRecoveryHeaderAt(input.File.Get(), st, info); code != 0) return failed(code);
        if (!OfPlanSet(info, plan_)) return failed(kPieceFromAnotherSet);
        if (info.Number != number) return failed(kPieceOutOfOrder);
        input.Length = shard_;
        input.Expected = info.ParityCrc;
    } else {
        PieceInfo h;
        if (!ReadPieceHeaderAt(input.File.Get(), st, h)) return failed(kNotAPiece);
        input.Expected = plan_.Info.DataCrcs[static_cast<size_t>(number - 1)];
        if (!SameSet(plan_.Set, h) || h.DataCrc != input.Expected) return failed(kPieceFromAnotherSet);
        if (h.Record.PieceNumber != number) return failed(kPieceOutOfOrder);
        input.Length = LengthOf(number);
    }
    if (st.st_size != kPieceHeaderSize + input.Length)
        return failed(st.st_size < kPieceHeaderSize + input.Length ? kPieceTruncated : kPieceDamaged);
    ::posix_fadvise(input.File.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    inputs_.push_back(std::move(input));
    return {};
}

std::vector<Fault> SetReader::Open() {
    std::vector<Fault> faults;
    for (int i = 1; i <= k_; ++i)
        if (!std::binary_search(lost_.begin(), lost_.end(), i))
            if (Fault fault = OpenInput(false, i); fault.Error != kOk) faults.push_back(fault);
    for (int j : used_)
        if (Fault fault = OpenInput(true, j); fault.Error != kOk) faults.push_back(fault);
    if (!faults.empty()) return faults;

    // Two stripes of the pieces read are held (one being read), one of each rebuilt
    // piece and of the caller's rows.
    const auto lost = static_cast<int>(lost_.size());
    const size_t stripe = stripe_ = StripeLength(2 * k_ + lost + extraRows_, shard_);
    std::vector<StripeReader::Region> regions;
    for (const Input& input : inputs_) regions.push_back({input.File.Get(), kPieceHeaderSize, input.Length});
    rebuilt_ = std::make_unique<Buffers>(lost_.size(), stripe);
    for (size_t l = 0; l < lost_.size(); ++l) data_[static_cast<size_t>(lost_[l] - 1)] = (*rebuilt_)[l];
    out_.assign(rebuilt_->Pointers(), rebuilt_->Pointers() + lost);
    if (lost > 0) {
        // The rows of the code for the pieces read, inverted: the rows of the inverse
        // for the lost pieces rebuild them from the pieces read, in that order.
        const std::vector<unsigned char> matrix = CodeMatrix(k_, used_.back());
        const auto k = static_cast<size_t>(k_);
        std::vector<unsigned char> rows(k * k), inverse(k * k), decode;
        for (size_t r = 0; r < inputs_.size(); ++r) {
            const auto number = static_cast<size_t>(inputs_[r].Number);
            const size_t row = inputs_[r].Recovery ? k + number - 1 : number - 1;
            std::memcpy(&rows[r * k], &matrix[row * k], k);
        }
        if (gf_invert_matrix(rows.data(), inverse.data(), k_) != 0) return {Fault{false, 0, kNotRepairable}};
        for (int i : lost_) {
            const auto at = inverse.begin() + static_cast<std::ptrdiff_t>((static_cast<size_t>(i) - 1) * k);
            decode.insert(decode.end(), at, at + static_cast<std::ptrdiff_t>(k));
        }
        coder_ = std::make_unique<StripeCoder>(k_, lost, decode.data());
    }
    reader_ = std::make_unique<StripeReader>(std::move(regions), shard_, stripe);
    return faults;
}

std::vector<Fault> SetReader::Read() {
    const StripeReader::Stripe stripe = reader_->Next();
    if (stripe.Region >= 0) {
        const Input& input = inputs_[static_cast<size_t>(stripe.Region)];
        return {Fault{input.Recovery, input.Number, stripe.Error}};
    }
    at_ = stripe.At;
    length_ = stripe.Length;
    if (length_ == 0) {
        for (size_t r = 0; r < inputs_.size(); ++r)
            if (!inputs_[r].Recovery) crcs_[static_cast<size_t>(inputs_[r].Number - 1)] = reader_->Crc(r);
        return {};
    }
    for (size_t r = 0; r < inputs_.size(); ++r)
        if (!inputs_[r].Recovery) data_[static_cast<size_t>(inputs_[r].Number - 1)] = stripe.Buffers[r];
    // The stripes read are in the order of the rows that were inverted.
    if (coder_) coder_->Run(length_, stripe.Buffers, out_.data());
    for (int i : lost_) {
        uint32_t& crc = crcs_[static_cast<size_t>(i - 1)];
        crc = Crc32(crc, Data(i), Have(i));
    }
    return {};
}

std::vector<Fault> SetReader::Check() const {
    std::vector<Fault> faults;
    for (size_t r = 0; r < inputs_.size(); ++r)
        if (reader_->Crc(r) != inputs_[r].Expected) faults.push_back({inputs_[r].Recovery, inputs_[r].Number, kPieceDamaged});
    if (!faults.empty()) return faults;
    for (int i : lost_)
        if (DataCrc(i) != plan_.Info.DataCrcs[static_cast<size_t>(i - 1)]) return {Fault{false, 0, kRebuiltFileMismatch}};
    return faults;
}

uint32_t SetReader::WholeCrc() const {
    uint32_t whole = 0;
    for (int i = 1; i <= k_; ++i) whole = CombineCrc(whole, DataCrc(i), LengthOf(i));
    return whole;
}

// Marks the pieces that failed on the way; 0 while the set stays repairable.
int Learn(RepairPlan& plan, const std::vector<Fault>& faults) {
    for (const Fault& fault : faults) {
        if (fault.Number == 0) return Fail(fault.Error);
        RepairPiece& piece = (fault.Recovery ? plan.Recovery : plan.Data)[static_cast<size_t>(fault.Number - 1)];
        piece.Error = CodeFor(fault.Error);
    }
    if (plan.Repairable()) return 0;
    const Fault& last = faults.back();
    SetErrorFile((last.Recovery ? plan.Recovery : plan.Data)[static_cast<size_t>(last.Number - 1)].Path);
    return Fail(kNotRepairable);
}

// Reads every stripe of the set and has `use` take it from the reader; `use` returns
// 0 or the code to fail with. The faults of the pieces read, if any.
template <typename Use>
std::vector<Fault> EachStripe(SetReader& reader, int& code, Use&& use) {
    std::vector<Fault> faults = reader.Open();
    while (faults.empty()) {
        faults = reader.Read();
        if (!faults.empty() || reader.Length() == 0) break;
        if ((code = use()) != 0) return {};
    }
    return faults.empty() ? reader.Check() : faults;
}

bool IsPieceOfPlan(const std::string& path, const RepairPlan& plan) {
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0) return false;
    auto same = [&](const RepairPiece& piece) {
        struct stat st {};
        return ::stat(piece.Path.c_str(), &st) == 0 && SameFile(st, target);
    };
    return std::any_of(plan.Data.begin(), plan.Data.end(), same) ||
           std::any_of(plan.Recovery.begin(), plan.Recovery.end(), same);
}

}  // namespace

namespace {

int JoinWithRepairSteps(const CrcProgress& progress, bool restoreDate, RepairPlan& plan, const std::string& target,
                        std::vector<int>& rebuilt) {
    rebuilt.clear();
    if (RefusePlan(plan) != 0) return -1;
    // Rebuilding over one of the set's own pieces would destroy it.
    if (IsPieceOfPlan(target, plan)) return FailFor(target, kTargetIsPiece);
    if (int refusal = JoinTargetRefusal(target); refusal != kOk) return FailFor(target, refusal);
    const int64_t size = plan.Set.OriginalSize;
    // The file is written, then read back for its CRC-32.
    Progress bytes(progress, 2 * size);
    int64_t done = 0;
    uint32_t whole = 0;
    PartialFile out;
    for (;;) {
        // A new file for each attempt: blocks of zeros are not written, so the file must
        // read as zeros beforehand (and one cut back to nothing would be flushed in
        // full when closed, on ext4).
        if (int code = out.Create(target); code != 0) return FailFor(target, code);
        if (::ftruncate(out.Get(), size) != 0) return FailFor(target, -errno);
        done = 0;
        if (!bytes.Report(0)) return Fail(kOperationAborted);
        SetReader reader(plan, 0);
        int code = 0;
        const std::vector<Fault> faults = EachStripe(reader, code, [&] {
            for (int i = 1; i <= plan.Info.DataPieces; ++i) {
                const size_t have = reader.Have(i);
                if (!WriteOrSkipZeros(out.Get(), reader.Data(i), have, reader.OffsetOf(i) + reader.At())) return -errno;
                done += static_cast<int64_t>(have);
            }
            return bytes.Report(done) ? 0 : static_cast<int>(kOperationAborted);
        });
        if (code != 0) return code == kOperationAborted ? Fail(code) : FailFor(target, code);
        if (faults.empty()) {
            whole = reader.WholeCrc();
            rebuilt = plan.Damaged();
            break;
        }
        if (Learn(plan, faults) != 0) return -1;
    }
    if (whole != plan.Set.WholeCrc) return FailFor(target, kRebuiltFileMismatch);

    // What reached the file is what was checked.
    uint32_t back = 0;
    if (int code = RangeCrc(out.Get(), 0, size, bytes, done, back); code != 0)
        return code == kOperationAborted ? Fail(code) : FailFor(target, code);
    if (back != plan.Set.WholeCrc) return FailFor(target, kRebuiltFileMismatch);
    if (restoreDate)
        if (int code = SetModifiedDate(out.Get(), plan.Set.Record.OriginalDate); code != 0) return FailFor(target, code);
    if (int code = out.Commit(DurableTarget(target)); code != 0) return FailFor(target, code);
    return 0;
}

}  // namespace

Failure JoinWithRepair(const CrcProgress& progress, bool restoreDate, RepairPlan& plan, const std::string& target,
                       std::vector<int>& rebuilt) {
    return detail::Outcome([&] { return JoinWithRepairSteps(progress, restoreDate, plan, target, rebuilt); });
}

namespace {

// A piece rewritten by RepairPieces.
struct Rewrite {
    RepairPiece* Piece = nullptr;
    PartialFile File;
    int64_t Length = 0;
    uint32_t Crc = 0;
};

// The header of a rebuilt piece, written last.
void HeaderFor(const RepairPlan& plan, const SetReader& reader, const Rewrite& rewrite, unsigned char* raw) {
    const int number = rewrite.Piece->Number;
    if (rewrite.Piece->Recovery) {
        RecoveryInfo info = plan.Info;
        info.Number = number;
        info.RecoveryPieces = std::max(info.RecoveryPieces, static_cast<int>(plan.Recovery.size()));
        info.ParityCrc = rewrite.Crc;
        EncodeRecoveryHeader(info, raw);
    } else {
        PieceInfo h = plan.Set;
        h.Record.PieceNumber = static_cast<int16_t>(number);
        h.DataOffset = reader.OffsetOf(number);
        h.DataLength = reader.LengthOf(number);
        h.DataCrc = rewrite.Crc;
        EncodePieceHeader(h, raw);
    }
}

// Writes the headers, reads each piece back and gives it its name.
int Finish(const RepairPlan& plan, const SetReader& reader, std::vector<std::unique_ptr<Rewrite>>& rewrites,
           std::vector<std::string>& rewritten) {
    for (auto& rewrite : rewrites) {
        const std::string& path = rewrite->Piece->Path;
        unsigned char raw[kPieceHeaderSize];
        HeaderFor(plan, reader, *rewrite, raw);
        if (!WriteAt(rewrite->File.Get(), raw, sizeof raw, 0)) return FailFor(path, -errno);
        Progress quiet(CrcProgress(), rewrite->Length);
        int64_t done = 0;
        uint32_t back = 0;
        const int fd = rewrite->File.Get();
        if (int code = RangeCrc(fd, kPieceHeaderSize, kPieceHeaderSize + rewrite->Length, quiet, done, back); code != 0)
            return FailFor(path, code);
        if (back != rewrite->Crc) return FailFor(path, kRebuiltFileMismatch);
    }
    for (auto& rewrite : rewrites) {
        const std::string& path = rewrite->Piece->Path;
        if (int code = rewrite->File.Commit(DurableTarget(path)); code != 0) return FailFor(path, code);
        rewrite->Piece->Error = kOk;
        rewritten.push_back(path);
    }
    return 0;
}

}  // namespace

namespace {

int RepairPiecesSteps(const CrcProgress& progress, RepairPlan& plan, std::vector<std::string>& rewritten) {
    rewritten.clear();
    if (RefusePlan(plan) != 0) return -1;
    const int k = plan.Info.DataPieces;
    Progress bytes(progress, plan.Set.OriginalSize);
    for (;;) {
        const std::vector<int> lost = plan.Damaged(), bad = plan.DamagedRecovery();
        if (lost.empty() && bad.empty()) return 0;
        // A rebuilt header needs the whole name field, which only a data header holds
        // once the name outgrows a recovery header's room.
        if (!lost.empty() && NameFieldCrc(plan.Set.Record) != plan.Info.NameCrc)
            return FailFor(plan.Data[static_cast<size_t>(lost.front() - 1)].Path, kOriginalNameUnknown);

        SetReader reader(plan, static_cast<int>(bad.size()));
        std::vector<std::unique_ptr<Rewrite>> rewrites;
        auto add = [&](RepairPiece& piece, int64_t length) {
            rewrites.push_back(std::make_unique<Rewrite>());
            rewrites.back()->Piece = &piece;
            rewrites.back()->Length = length;
            if (int code = rewrites.back()->File.Create(piece.Path); code != 0) return FailFor(piece.Path, code);
            if (::ftruncate(rewrites.back()->File.Get(), kPieceHeaderSize + length) != 0) return FailFor(piece.Path, -errno);
            return 0;
        };
        for (int i : lost)
            if (add(plan.Data[static_cast<size_t>(i - 1)], reader.LengthOf(i)) != 0) return -1;
        for (int j : bad)
            if (add(plan.Recovery[static_cast<size_t>(j - 1)], reader.Shard()) != 0) return -1;

        // Damaged recovery pieces are coded again from the data once it is whole.
        std::vector<unsigned char> rows;
        if (!bad.empty()) {
            const std::vector<unsigned char> matrix = CodeMatrix(k, bad.back());
            for (int j : bad) {
                const auto at = matrix.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(k + j - 1) * static_cast<size_t>(k));
                rows.insert(rows.end(), at, at + k);
            }
        }
        StripeCoder coder(k, static_cast<int>(bad.size()), rows.data());
        std::unique_ptr<Buffers> parity;
        int64_t done = 0;
        int code = 0;
        const std::vector<Fault> faults = EachStripe(reader, code, [&] {
            const int64_t s = reader.At();
            const size_t length = reader.Length();
            if (!parity) parity = std::make_unique<Buffers>(bad.size(), reader.Stripe());
            coder.Run(length, reader.DataPointers(), parity->Pointers());
            size_t r = 0;
            for (auto& rewrite : rewrites) {
                const int number = rewrite->Piece->Number;
                const bool recovery = rewrite->Piece->Recovery;
                const unsigned char* stripe = recovery ? (*parity)[r++] : reader.Data(number);
                const size_t have = InStripe(rewrite->Length, s, length);
                rewrite->Crc = Crc32(rewrite->Crc, stripe, have);
                if (!WriteOrSkipZeros(rewrite->File.Get(), stripe, have, kPieceHeaderSize + s)) {
                    SetErrorFile(rewrite->Piece->Path);
                    return -errno;
                }
            }
            for (int i = 1; i <= k; ++i) done += static_cast<int64_t>(reader.Have(i));
            return bytes.Report(done) ? 0 : static_cast<int>(kOperationAborted);
        });
        if (code != 0) return FailWith(code);
        if (faults.empty()) {
            if (reader.WholeCrc() != plan.Set.WholeCrc) return Fail(kRebuiltFileMismatch);
            return Finish(plan, reader, rewrites, rewritten);
        }
        if (Learn(plan, faults) != 0) return -1;
    }
}

}  // namespace

Failure RepairPieces(const CrcProgress& progress, RepairPlan& plan, std::vector<std::string>& rewritten) {
    return detail::Outcome([&] { return RepairPiecesSteps(progress, plan, rewritten); });
}

}  // namespace stamina
