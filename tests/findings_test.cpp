// The table of findings (finding_rows.h) on the Linux command line: each row's files give the
// row's finding in the conversion step, and the command line says the row's line. The Windows
// command line and the wizard take the same rows under Wine (gui_test, FindingsTable).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/conversion.h"
#include "finding_rows.h"
#include "spawn.h"
#include "test_util.h"

namespace {

using findingrows::Input;
using findingrows::Row;
using findingrows::Rows;

// Guards the table itself, so that the test below cannot pass by leaving something out: a kind in
// AllKinds() without a row fails here, as does a row with an empty expected text, since an empty
// string is found in any output.
TEST(FindingsTable, EveryKindHasARowWithBothSides) {
    for (const mapweld::FindingKind kind : findingrows::AllKinds()) {
        SCOPED_TRACE(findingrows::KindName(kind));
        size_t rows = 0;
        for (const Row& row : Rows()) rows += row.kind == kind ? 1 : 0;
        EXPECT_GT(rows, 0u) << "a kind without a row";
    }
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.what);
        EXPECT_NE(findingrows::KindName(row.kind), nullptr);
        EXPECT_FALSE(row.cli.empty()) << "the command line's side";
        EXPECT_FALSE(row.wizard.empty()) << "the wizard's side";
    }
}

// The row's files in `dir`; the paths as the command line is given them.
std::vector<std::string> WriteInputs(const Row& row, const testutil::TempDir& dir) {
    std::vector<std::string> paths;
    for (const Input& input : row.inputs) {
        // The paths keep the order of the row's inputs. Missing gives a path without writing a
        // file there. Again writes nothing either: it spells a name a second way, "a.ins" as
        // "./a.ins", so the two strings differ while the file is the same.
        switch (input.form) {
            case Input::Written:
                testutil::WriteBytes(dir.File(input.name), input.bytes);
                paths.push_back(dir.File(input.name));
                break;
            case Input::Missing:
                paths.push_back(dir.File(input.name));
                break;
            case Input::Again:
                paths.push_back(dir.File("./" + input.name));
                break;
        }
    }
    return paths;
}

TEST(FindingsTable, EachRowsFilesGiveItsFindingAndTheCommandLineSaysIt) {
    for (const Row& row : Rows()) {
        SCOPED_TRACE(std::string(findingrows::KindName(row.kind)) + ": " + row.what);
        // A new folder for each row, so no row sees the files of an earlier one.
        testutil::TempDir dir;
        const std::vector<std::string> paths = WriteInputs(row, dir);
        // From here `args` and `options` are built side by side and must describe the same
        // conversion; a setting added to one needs its counterpart in the other.
        std::vector<std::string> args = row.cliOptions;
        mapweld::ConversionOptions options;
        options.templatePath = testutil::SourceFile("res/template.xml");
        if (!row.templateEncoding.empty()) {
            std::string text = testutil::ReadBytes(options.templatePath);
            // The 9 below is the length of "Shift_JIS". Only the first occurrence is replaced, and
            // the result goes to a copy in the row's folder, so the template in the source tree
            // stays as it is.
            const size_t at = text.find("Shift_JIS");
            ASSERT_NE(at, std::string::npos);
            options.templatePath = dir.File("template.xml");
            testutil::WriteBytes(options.templatePath, text.replace(at, 9, row.templateEncoding));
            args.insert(args.end(), {"--template", options.templatePath});
        }
        // Tests for presence, not for emptiness: a name that is set but empty is still passed on.
        if (row.name) args.insert(args.end(), {"--name", *row.name});
        if (row.folder) args.insert(args.end(), {"--folder", *row.folder});
        for (const std::string& instrument : row.instruments)
            args.insert(args.end(), {"--instrument", instrument});
        options.instruments = row.instruments;
        options.name = row.name;
        options.folder = row.folder.value_or("");
        args.insert(args.end(), paths.begin(), paths.end());

        // The conversion step finds it.
        size_t found = 0;
        for (const mapweld::Finding& finding : mapweld::Convert(paths, options).findings)
            found += finding.kind == row.kind ? 1 : 0;
        EXPECT_GT(found, 0u) << "the row's files do not give its finding";

        // The command line says it.
        testutil::SpawnOptions spawn;
        spawn.workingFolder = dir.path().u8string();
        spawn.env = {"LC_ALL=C.UTF-8"};
        const testutil::Spawned run = testutil::Spawn(testutil::CommandLineProgram(), args, spawn);
        ASSERT_TRUE(run.started) << run.error;
        // Both streams are joined, so a row need not say which one carries its line.
        const std::string said = run.err + run.out;
        EXPECT_NE(said.find(findingrows::WithPaths(row.cli, paths)), std::string::npos) << said;
    }
}

}  // namespace
