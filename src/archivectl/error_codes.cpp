/*
 * Maps the control's numeric result codes to the texts shown for them, from one constant table
 * that both lookups share. ErrorcodeText gives a text for every number, while HasErrorcodeText
 * tells whether that text is the code's own or the fallback.
 */
#include "error_codes.h"

#include <map>

namespace corvzip {

namespace {

// The table is built on the first call and then shared by reference; C++ makes that first
// initialisation happen once even when threads race for it. Nothing changes it afterwards. The
// numbering has gaps, such as 6, 17 and 29, and a code in a gap gets the fallback text.
const std::map<int, const char*>& Table() {
    static const std::map<int, const char*> table = {
        {0, " Normal; no errors or warnings detected."},
        {1, " Normal; no errors or warnings detected , but the Zip file is being used by another process"},
        {2, " Unexpected end of zip file."},
        {3, "A generic error in the zipfile format was detected"},
        {4, " CorvZip  was unable to allocate memory for one or  more buffers during program  initialization."},
        {5, " A severe error  in  the zipfile format was  detected , processing probably failed  immediately"},
        {7, "  Invalid comment format"},
        {8, " CorvZip  -T failed or out of memory"},
        {9, " The user aborted CorvZip prematurely"},
        {10, " CorvZip  encountered an error while using a  temp file"},
        {11, "  Read or Seek error ( verify the file that you want to compress or decompress ) "},
        {12, " CorvZip has nothing to do ( The file that you want to compress / decompress dont appear to be valid"},
        {13, " Missing or empty zip file"},
        {14, "Error writing to a file"},
        {15, "CorvZip was unable to create a file to write to"},
        {16, " Bad parameters arguments"},
        {18, " CorvZip could not open a specified file to read"},
        {19, "Invalid path of the files to compress"},
        {20, " Invalid input files to compress"},
        {21, " Unable to create the destination directory"},
        {22, " Unable to find the CorvZip file to create or update a zip file"},
        {23, " Invalid input file to uncompress"},
        {24, " Impossible to create the output directory to insert the uncompressed files"},
        {25, " Unable to find the CorvZip file to uncompress zip files"},
        {26, " Invalid destination directory to put the compressed file"},
        {27, " Invalid zip file to be created"},
        {28, " This version will not write directly to removable or remote disks to avoid problems "},
        {30, "The OCX was damaged , please reinstall or contact the developer"},
        {31, "Unable to pause the execution"},
        {32, "Unable to resume the execution"},
        {33, "The execution is already paused"},
        {34, "Error when trying to resume the execution , the return value isnot valid"},
        {35, "The list file passed isnot valid"},
        {50, "Disk full"},
    };
    return table;
}

}  // namespace

// Code 14, which PrivateRunFolder::Commit returns when the new archive cannot be put in place,
// reads "Error writing to a file". kStillActive, 259, has no entry, so a cancelled run gets the
// fallback, but so does any other unlisted code, 6 for example.
QString ErrorcodeText(int code) {
    const auto found = Table().find(code);
    return found == Table().end() ? QString(" Operation canceled by the user ") : QString(found->second);
}

// Lets a caller tell a real entry from the fallback, which ErrorcodeText alone does not reveal:
// true for 50, false for 259.
bool HasErrorcodeText(int code) { return Table().contains(code); }

}  // namespace corvzip
