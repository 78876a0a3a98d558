// Inputs that multiply: imd and .ins files of a few bytes per entry to read, far more to load and
// write if the loader filed every reading anew, and a template that makes any module a thousand
// times larger. The bad-input tests load them within time and memory bounds; the benchmark times
// them.
#pragma once

#include <string>

namespace testutil {

// One map section listed in [IMD] as often as it has entries.
inline std::string ListedMap(int entries) {
    std::string text = "[IMD]\r\nName=Listed\r\n";
    for (int i = 1; i <= entries; ++i) text += std::to_string(i) + "=Map\r\n";
    text += "[Map]\r\nName=Main\r\n";
    for (int i = 1; i <= entries; ++i)
        text += std::to_string(i) + "=N,0,0," + std::to_string(i % 128) + ",B" + std::to_string(i) +
                "\r\n";
    return text;
}

// One drum kit of 128 named keys, named by many D entries.
inline std::string SharedKit(int entries) {
    std::string text = "[IMD]\r\nName=Shared\r\n1=Drums\r\n[Drums]\r\nName=Drums\r\n";
    for (int i = 1; i <= entries; ++i)
        text += std::to_string(i) + "=D,-,-," + std::to_string(i % 128) + ",Kit\r\n";
    text += "[Kit]\r\nName=Standard Kit\r\n";
    for (int n = 0; n < 128; ++n)
        text += std::to_string(n) + "=Drum sound " + std::to_string(n) + "\r\n";
    return text;
}

// An .ins file of `definitions` instrument definitions, each naming one list of 128 long patch
// names for `banks` banks.
inline std::string ListNamedOften(int definitions, int banks) {
    std::string text = ".Patch Names\r\n[Long]\r\n";
    const std::string name(60, 'x');
    for (int p = 0; p < 128; ++p)
        text += std::to_string(p) + "=" + name + " " + std::to_string(p) + "\r\n";
    text += ".Instrument Definitions\r\n";
    for (int d = 0; d < definitions; ++d) {
        text += "[D" + std::to_string(d) + "]\r\n";
        for (int b = 0; b < banks; ++b) text += "Patch[" + std::to_string(b) + "]=Long\r\n";
    }
    return text;
}

// A MIDNAM device whose one channel name set has `banks` banks, each naming one list of 128
// patches whose names take some 80 bytes each.
inline std::string MidnamListNamedByBanks(int banks) {
    std::string text =
        "<?xml version=\"1.0\"?>\n<MIDINameDocument>\n<MasterDeviceNames><Manufacturer>Bench"
        "</Manufacturer><Model>Wide</Model>\n<ChannelNameSet Name=\"Wide\">\n";
    for (int b = 0; b < banks; ++b)
        text += "<PatchBank><UsesPatchNameList Name=\"All\"/></PatchBank>\n";
    text += "</ChannelNameSet>\n<PatchNameList Name=\"All\">\n";
    for (int p = 0; p < 128; ++p)
        text += "<Patch Name=\"A patch whose name is long, so that each bank of it takes room: " +
                std::to_string(p) + "\" ProgramChange=\"" + std::to_string(p) + "\"/>\n";
    return text + "</PatchNameList>\n</MasterDeviceNames>\n</MIDINameDocument>\n";
}

// Each placeholder a thousand times over, in places where the result is still one XML document.
inline std::string ThousandfoldTemplate() {
    std::string names, inst, drums;
    for (int i = 0; i < 1000; ++i) {
        names += "<Name>%MODULENAME%|%MODULEFOLDER%</Name>\r\n";
        inst += "%INSTRUMENTLIST%";
        drums += "%DRUMSETLIST%";
    }
    return "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<ModuleData "
           "Name=\"%MODULENAME%\">\r\n" +
           names + "\t<InstrumentList>\r\n" + inst + "\t</InstrumentList>\r\n\t<DrumSetList>\r\n" +
           drums + "\t</DrumSetList>\r\n</ModuleData>\r\n";
}

}  // namespace testutil
