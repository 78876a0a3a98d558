// The .ins loader: the instrument definitions of one parsed .ins file into the module record.
//
// Each definition [X] of ".Instrument Definitions" becomes an instrument map X, holding its
// melodic programs, and a drum-set map X, holding its drum kits (a map only where it has banks).
// Patch[B]=List gives, for each program P that List names, one bank of program P with bank select
// MSB B/128 and LSB B%128, each only where BankSelMethod sends it (0: both, 1: MSB, 2: LSB,
// 3: neither); Patch[*] gives banks that send neither. Within a program the banks follow the
// Patch[] lines; a later line for the same B takes the place of the earlier one. A (B, P) whose
// Drum flag is 1 is a drum kit named by its patch, with the key names of its Key list; Key and
// Drum take the most specific of [B,P], [B,*], [*,P] and [*,*].
//
// Lists: N=Name for N of 0 to 127; BasedOn=Other takes Other's entries first (chains followed to
// their end, a cycle stopped where it closes), the list's own lines then override them, and an
// empty value removes an entry. "0..127" and "1..128", unless the file has lists of those names,
// are the built-in lists of bare numbers: they name nothing, so they give no banks and no keys.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "imd/load_report.h"
#include "ins/ins_file.h"
#include "model/module_def.h"

namespace mapweld {

// One instrument definition, as it would convert.
struct InsDefinition {
    std::string name;  // in the code page of the file's text
    size_t patches = 0;
    size_t kits = 0;
};

// The definitions of the file in file order, with what each gives.
std::vector<InsDefinition> InsDefinitions(const CInsFile& file);

// Files the definitions for which `chosen` (one flag per definition of InsDefinitions) is true
// into `module`, in file order, and names the module after the first of them that gives a bank,
// when it has no name yet. What is passed over in them (and in the lists they use) is reported
// to `observer`, if one is given. When their banks (and maps, which take memory of their own)
// would take the module past the limit, the load stops before any is filed, the cause in
// `budget`. Returns the banks filed. `counted`, if given, receives what InsDefinitions gives,
// worked out on the way.
size_t LoadInsFile(const CInsFile& file, const std::vector<bool>& chosen, CModuleDef& module,
                   CLoadObserver* observer, LoadBudget& budget,
                   std::vector<InsDefinition>* counted = nullptr);

}  // namespace mapweld
