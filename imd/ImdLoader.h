// The imd loader: a list of imd files into one new module record.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "imd/LoadReport.h"
#include "model/ModuleDef.h"

class CIniFile;

// Replaces `module` with a new, empty record before the first file is read (also when the load
// then fails), reads the files in order into it and returns whether some file named the module.
// Files that cannot be read contribute nothing. The entries passed over are reported to
// `observer`, if one is given (not owned); the load is the same with or without it.
bool LoadImdFiles(const std::vector<std::string>& paths, std::unique_ptr<CModuleDef>& module,
                  CLoadObserver* observer = nullptr);

// The same over readers that are already open (the command line, in-memory files in tests and
// fuzzing).
bool LoadImdFiles(const std::vector<const CIniFile*>& files, std::unique_ptr<CModuleDef>& module,
                  CLoadObserver* observer = nullptr);

// Appends the pieces of `text` between occurrences of `delimiter` to `out`: k delimiters give
// k + 1 pieces, empty ones included. A match never starts inside a double-byte character.
// `delimiter` must not be empty.
void SplitString(std::vector<std::string>& out, std::string text, const char* delimiter);
