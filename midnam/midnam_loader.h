// The MIDNAM loader: the devices of MIDNAM files into the module record. The files of one
// conversion load together, so that a device's banks find the patch and note name lists of its
// expansions' files (ExtendingDeviceNames) as well as its own.
//
// Each ChannelNameSet of a device (MasterDeviceNames) becomes an instrument map, holding its
// melodic patches, and a drum-set map, holding its drum kits, both named after the device's
// first Model, with the set's name after it when the device has more than one set; a set whose
// content repeats an earlier set's of the device is filed once. Each PatchBank takes its bank
// select from its MIDICommands (ControlChange 0 gives MSB and 32 LSB; with either absent none is
// sent) and its patches from the PatchNameList it holds or the one UsesPatchNameList names,
// looked up in the bank's own file first, then in the files in order. A Patch gives program
// ProgramChange (0 to 127); its PatchMIDICommands' ProgramChange Number and ControlChange 0 and
// 32 override. A patch is a drum kit when it, its list or its set uses a NoteNameList (the
// nearest one), whose Notes (those in NoteGroups too) name its keys. Programs go in ascending
// order, and the banks of a program in PatchBank order.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "imd/load_report.h"
#include "midnam/midnam_file.h"
#include "model/module_def.h"

namespace mapweld {

// One MIDNAM file of a conversion, read.
struct MidnamSource {
    std::string path;  // as given
    const CMidnamFile* file;
};

// One device, as it would convert.
struct MidnamDeviceInfo {
    size_t source = 0;   // in the sources given
    std::string name;    // "Manufacturer Model", UTF-8
    size_t patches = 0;  // melodic banks
    size_t kits = 0;     // drum-set banks
};

// The devices of the files, in file order.
std::vector<MidnamDeviceInfo> MidnamDevices(const std::vector<MidnamSource>& sources);

// What a load of MIDNAM files gave.
struct MidnamLoad {
    size_t banks = 0;
    std::vector<size_t> banksOfSource;     // by source: the banks of its devices
    std::vector<size_t> banksFromListsOf;  // by source: the banks filed from its lists
};

// Files the devices for which `chosen` (one flag per device of MidnamDevices) is true into
// `module`, in file order, and names the module "Manufacturer Model" after the first of them that
// gives a bank, when it has no name yet. Names go in `codePage`, the code page the files were
// parsed for. What is passed over (and the lists no device uses) is reported to `observer`, if
// one is given; a file whose XML could not be read is reported and gives nothing. Before a set
// whose banks would take the module past the limit, the load stops, the cause in `budget`.
MidnamLoad LoadMidnamFiles(const std::vector<MidnamSource>& sources,
                           const std::vector<bool>& chosen, int codePage, CModuleDef& module,
                           CLoadObserver* observer, LoadBudget& budget);

}  // namespace mapweld
