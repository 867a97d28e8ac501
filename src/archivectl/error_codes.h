// The control's result codes with their texts, and the verdicts of SystemErrorCode.
#pragma once

#include <QString>

namespace corvzip {

// The text of a code; codes outside the table read " Operation canceled by the user ".
QString ErrorcodeText(int code);
// Whether the table has a text of its own for `code`.
bool HasErrorcodeText(int code);

// The program ran to its end, whatever its exit code.
inline constexpr const char* kVerdictNormal = "Normal ,  no system error or warnings detected";
// A check refused the call.
inline constexpr const char* kVerdictArguments = "Error in the arguments passed to the OCX";

// The exit code RunInfoZip reads while the child runs, and returns after a cancel.
inline constexpr int kStillActive = 259;

}  // namespace corvzip
