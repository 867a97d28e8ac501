// Help as a terminal shows it: every text wrapped to the terminal's width (80 columns
// when standard output is no terminal), continuation lines under their first.
#pragma once

#include <CLI/CLI.hpp>

#include <cstddef>
#include <memory>
#include <string>

namespace cli {

// `text` broken at blanks into lines of at most `width` characters; its own line
// breaks are kept. A word longer than a line stands on a line of its own.
std::string WrapText(const std::string& text, std::size_t width);

// The formatter for the root and every command added after it is set.
std::shared_ptr<CLI::Formatter> WrappingFormatter();

}  // namespace cli
