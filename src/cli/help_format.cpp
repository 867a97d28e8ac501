/*
 * Wraps the program's help to the width of the terminal. WrappingFormatter measures the terminal
 * once and gives the width to a Wrapping, which adjusts the texts CLI11 would print and leaves the
 * line breaking to WrapText. Descriptions of options and subcommands get the room beside the
 * column of names, the program's description and footer the full width. Run must set the formatter
 * before it adds the commands, as each takes its parent's.
 */
#include "help_format.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

namespace cli {
namespace {

constexpr std::size_t kDefaultWidth = 80;
// Below this the descriptions would be a word a line.
constexpr std::size_t kNarrowest = 40;

// Output to a pipe or file, or a terminal that reports 0 columns, gets 80. A terminal of 30
// columns is treated as 40.
std::size_t TerminalWidth() {
    struct winsize size {};
    if (::isatty(STDOUT_FILENO) != 1 || ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        return kDefaultWidth;
    return std::max<std::size_t>(size.ws_col, kNarrowest);
}

class Wrapping : public CLI::Formatter {
public:
    explicit Wrapping(std::size_t width) : width_(width) {}

    std::string make_option_desc(const CLI::Option* option) const override {
        return WrapText(CLI::Formatter::make_option_desc(option), DescriptionWidth());
    }
    std::string make_subcommand(const CLI::App* command) const override {
        // Builds the entry itself instead of calling the base class, so that the description is
        // wrapped before format_help lays it out beside the name.
        std::stringstream out;
        CLI::detail::format_help(out, command->get_display_name(true),
                                 WrapText(command->get_description(), DescriptionWidth()), get_column_width());
        return out.str();
    }
    std::string make_description(const CLI::App* app) const override {
        return WrapText(CLI::Formatter::make_description(app), width_);
    }
    std::string make_footer(const CLI::App* app) const override {
        return WrapText(CLI::Formatter::make_footer(app), width_);
    }

private:
    // What is left beside the column of names.
    std::size_t DescriptionWidth() const { return std::max<std::size_t>(width_ - get_column_width(), kNarrowest / 2); }

    // Must not be below the column of names, since DescriptionWidth subtracts unsigned values. The
    // least width, 40, less CLI11's default column of 30 leaves 10, which is raised to 20.
    std::size_t width_;
};

}  // namespace

// Line breaks in the text are kept, and so is the indent after them; lines broken here start at
// the margin. With width 10, "one two three" becomes "one two" and "three", as 7 + 1 + 5 is over
// 10. Widths are counted in bytes.
std::string WrapText(const std::string& text, std::size_t width) {
    std::string out, line;
    const auto flush = [&] {
        out += line;
        line.clear();
    };
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '\n') {
            flush();
            out += '\n';
            ++at;
            continue;
        }
        // The next word with the blanks before it.
        const std::size_t wordAt = text.find_first_not_of(' ', at);
        // Only blanks are left: they are dropped, as are those before a line break.
        if (wordAt == std::string::npos) break;
        if (text[wordAt] == '\n') {
            at = wordAt;
            continue;
        }
        const std::size_t end = std::min(text.find_first_of(" \n", wordAt), text.size());
        const std::string blanks = text.substr(at, wordAt - at), word = text.substr(wordAt, end - wordAt);
        // An empty line takes any word, so one longer than the width stands whole on its own line
        // with no empty line before it.
        if (!line.empty() && line.size() + blanks.size() + word.size() > width) {
            flush();
            out += '\n';
            line = word;
        } else {
            line += blanks + word;
        }
        at = end;
    }
    flush();
    return out;
}

std::shared_ptr<CLI::Formatter> WrappingFormatter() { return std::make_shared<Wrapping>(TerminalWidth()); }

}  // namespace cli
