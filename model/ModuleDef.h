// The in-memory record of one sound module: its name, its folder, its instrument maps and its
// drum-set maps, with the program slots and banks under them.
//
// Ownership: a CModuleDef holds its two CInstMaps by value; a CInstMaps owns its maps; a map
// holds its 128 program slots by value; a slot owns its banks. The name index only borrows.
// The record only grows: nothing is removed before the whole record is destroyed.
//
// Every string is a byte string in the ANSI code page, exactly as read from the imd files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// An array that owns the objects its pointer elements point to. TYPE is a pointer type;
// ARG_TYPE is the type elements are read as. The destructor deletes the objects from index 0
// upwards and then empties the array.
template <class TYPE, class ARG_TYPE>
class CAutoDeletePtrArray {
public:
    using Object = std::remove_pointer_t<TYPE>;

    CAutoDeletePtrArray() = default;
    CAutoDeletePtrArray(const CAutoDeletePtrArray&) = delete;
    CAutoDeletePtrArray& operator=(const CAutoDeletePtrArray&) = delete;
    virtual ~CAutoDeletePtrArray() {
        const size_t count = m_items.size();
        for (size_t i = 0; i < count; ++i) m_items[i].reset();
        m_items.clear();
    }

    int GetSize() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    ARG_TYPE GetAt(int index) const { return m_items[static_cast<size_t>(index)].get(); }
    ARG_TYPE operator[](int index) const { return GetAt(index); }

    // Appends the object, which the array owns from then on; returns it.
    TYPE Add(std::unique_ptr<Object> element) {
        m_items.push_back(std::move(element));
        return m_items.back().get();
    }

private:
    std::vector<std::unique_ptr<Object>> m_items;
};

// The 128 key names of a bank. Only drum-set banks name keys, so the names are stored only once
// one is set; an instrument bank costs no more than a pointer here.
class CToneNames {
public:
    static constexpr size_t kCount = 128;

    CToneNames() = default;
    CToneNames(const CToneNames&) = delete;
    CToneNames& operator=(const CToneNames&) = delete;

    // The name of a key; empty when the key has no name. key must be below 128.
    const std::string& operator[](size_t key) const;
    // Sets the name of a key. key must be below 128.
    void Set(size_t key, std::string name);
    // True when at least one of the 128 names is non-empty.
    bool AnyNamed() const;

private:
    std::unique_ptr<std::array<std::string, kCount>> m_names;
};

class CBank {
public:
    CBank(std::string name, uint8_t msb, uint8_t lsb)
        : m_strName(std::move(name)), m_msb(msb), m_lsb(lsb) {}
    CBank(const CBank&) = delete;
    CBank& operator=(const CBank&) = delete;

    std::string m_strName;
    uint8_t m_msb;  // bank select MSB; 255: none given
    uint8_t m_lsb;  // bank select LSB; 255: none given
    CToneNames m_strTone;
};

// One program slot: the banks in the order they were added. An empty slot is not written.
class CPC : public CAutoDeletePtrArray<CBank*, CBank*> {};

class CInstMap {
public:
    static constexpr int kProgramCount = 128;

    explicit CInstMap(std::string name) : m_strName(std::move(name)) {}
    CInstMap(const CInstMap&) = delete;
    CInstMap& operator=(const CInstMap&) = delete;

    const std::string m_strName;
    std::array<CPC, kProgramCount> m_pc;  // index: program number 0 to 127
};

// The maps of one collection in creation order, with an index by exact name.
class CInstMaps : public CAutoDeletePtrArray<CInstMap*, CInstMap*> {
public:
    CInstMaps() = default;
    // The index is emptied before the maps are deleted.
    ~CInstMaps() override { m_mapByName.clear(); }

    // Appends a new bank to the slot `program` (0 to 127, the caller's guarantee) of the map
    // `mapName`, creating the map on its first bank. The bank stays owned by the collection.
    CBank* AddBank(const std::string& mapName, uint8_t msb, uint8_t lsb, uint8_t program,
                   const std::string& bankName);
    // The map of that name (compared byte for byte), created at the end if there is none.
    CInstMap* GetMap(const std::string& name);

private:
    std::unordered_map<std::string, CInstMap*> m_mapByName;
};

class CModuleDef {
public:
    CModuleDef() = default;
    CModuleDef(const CModuleDef&) = delete;
    CModuleDef& operator=(const CModuleDef&) = delete;

    std::string m_strName;
    std::string m_strFolder;
    CInstMaps m_instMaps;  // entries of type N
    CInstMaps m_drumMaps;  // entries of type D
};
