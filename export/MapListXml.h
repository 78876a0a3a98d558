// The XML fragment of one map collection: Map, PC, Bank and (for drum sets) Tone lines.
#pragma once

#include <string>

#include "model/ModuleDef.h"

// One Map element per map, one PC element per slot that holds banks, one Bank element per bank;
// with bWithTones, a bank with named keys is written open with one Tone line per named key.
std::string BuildMapListXml(const CInstMaps& maps, bool bWithTones);
