// The imd loader: a list of imd files into one new module record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imd/load_report.h"
#include "imd/profile_data.h"
#include "model/module_def.h"

class CIniFile;

// Replaces `module` with a new, empty record before the first file is read (also when the load
// then fails), reads the files in order into it and returns whether some file named the module.
// The files are read as `text` says, and the module's names are then in its code page.
// Files that cannot be read contribute nothing. The entries passed over are reported to
// `observer`, if one is given (not owned); the load is the same with or without it.
//
// Input can multiply: a section listed many times in [IMD] is read that many times, and a drum
// kit's key names are written for every bank that names it. Once the maps would make a module
// of more than `limit` bytes, the load stops (before a listing that would pass it is read) and
// fails; `tooLarge`, if given, then receives the cause.
bool LoadImdFiles(const std::vector<std::string>& paths, const mapweld::TextOptions& text,
                  std::unique_ptr<CModuleDef>& module, CLoadObserver* observer = nullptr,
                  std::string* tooLarge = nullptr, uint64_t limit = kMaxModuleBytes);

// The same over readers that are already open (the command line, in-memory files in tests and
// fuzzing), each read as it was opened to read: the names of a file are compared in the code page
// its text is held in. The readers of one load are opened with the same options.
bool LoadImdFiles(const std::vector<const CIniFile*>& files, std::unique_ptr<CModuleDef>& module,
                  CLoadObserver* observer = nullptr, std::string* tooLarge = nullptr,
                  uint64_t limit = kMaxModuleBytes);

// The same over files opened as the load comes to them, so that one file's text at a time is in
// memory: `open(i)` gives the reader of file i of `count`, in order, and the load uses it only
// until it asks for the next. A load that stops asks for no more files.
bool LoadImdFiles(size_t count, const std::function<const CIniFile&(size_t)>& open,
                  std::unique_ptr<CModuleDef>& module, CLoadObserver* observer = nullptr,
                  std::string* tooLarge = nullptr, uint64_t limit = kMaxModuleBytes);

// Reads one more imd file into `module`, a record that other files, of any format, may have
// filled already: its module name if the record has none yet, then its maps. `budget` is the
// whole load's, carried from file to file; a load that has stopped reads nothing more.
void LoadImdFile(const CIniFile& ini, CModuleDef& module, CLoadObserver* observer,
                 LoadBudget& budget);

// Appends the pieces of `text` between occurrences of `delimiter` to `out`: k delimiters give
// k + 1 pieces, empty ones included. A match never starts inside a double-byte character of
// `codePage`, the code page of the text. `delimiter` must not be empty.
void SplitString(std::vector<std::string>& out, std::string text, const char* delimiter,
                 int codePage);
