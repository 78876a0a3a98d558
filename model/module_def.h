// The in-memory record of one sound module: its name, its folder, its instrument maps and its
// drum-set maps, with the program slots and banks under them.
//
// Ownership: a CModuleDef holds its two CInstMaps by value; a CInstMaps owns its maps, and keeps
// the banks, the drum kits and the bytes of their names for all of its maps; a map holds its 128
// program slots by value; a slot lists its banks. The name index only borrows. The record only
// grows: nothing is removed before the whole record is destroyed.
//
// The record is compact, since modules with hundreds of thousands of banks are common: a bank
// is a small object among thousands in one block, its name a view of bytes its collection
// stores, and a drum kit's 128 key names are stored once and shared by every bank that names
// the kit.
//
// Every string is a byte string in the ANSI code page, exactly as read from the imd files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The largest module file the export makes. Real modules take a few MB; the limit stops a name
// that holds a list placeholder, a template that repeats the lists, or input that multiplies
// (a section listed many times, a drum kit named by many banks) from filling the disk; the
// loader stops once the maps it reads would pass it.
constexpr size_t kMaxModuleBytes = size_t(1) << 30;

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

// A name in the record: a view of bytes that the collection it belongs to stores, valid as long
// as the record. Only the collection makes names; everyone reads them like a string_view.
class CName {
  public:
    constexpr CName() = default;
    operator std::string_view() const { return std::string_view(m_pText, m_nLength); }
    const char* data() const { return m_pText; }
    size_t size() const { return m_nLength; }
    bool empty() const { return m_nLength == 0; }

    friend bool operator==(const CName& a, std::string_view b) { return std::string_view(a) == b; }
    friend bool operator==(std::string_view a, const CName& b) { return a == std::string_view(b); }
    friend bool operator!=(const CName& a, std::string_view b) { return !(a == b); }
    friend bool operator!=(std::string_view a, const CName& b) { return !(a == b); }
    friend std::ostream& operator<<(std::ostream& out, const CName& name);

  private:
    friend class CNameStore;
    constexpr CName(const char* text, size_t length) : m_pText(text), m_nLength(length) {}
    const char* m_pText = nullptr;
    size_t m_nLength = 0;
};

// The bytes of the names of one collection, in large blocks that never move.
class CNameStore {
  public:
    CName Add(std::string_view text);

  private:
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_pFree = nullptr;
    size_t m_nFree = 0;
    size_t m_nStored = 0;  // the bytes of all blocks
};

// A drum kit: the name and the 128 key names of one drum key section, stored once for every bank
// that names the section.
class CDrumKit {
  public:
    static constexpr size_t kCount = 128;

    CName m_strName;
    std::array<CName, kCount> m_keyNames;  // by note number; empty: the key has no name
    size_t m_nNamed = 0;                   // how many of the 128 are non-empty
};

// The 128 key names of a bank, read by note number 0 to 127; an empty name means that the key has
// no name. Only drum-set banks name keys: theirs are their kit's, shared with every bank of the
// kit; an instrument bank has none.
class CToneNames {
  public:
    static constexpr size_t kCount = CDrumKit::kCount;

    // The name of a key; empty when the key has no name. key must be below 128.
    CName operator[](size_t key) const { return m_pKit ? m_pKit->m_keyNames[key] : CName(); }
    // True when at least one of the 128 names is non-empty.
    bool AnyNamed() const { return m_pKit && m_pKit->m_nNamed != 0; }
    // The kit the names are shared with, if any.
    const CDrumKit* Kit() const { return m_pKit; }

  private:
    friend class CInstMaps;
    const CDrumKit* m_pKit = nullptr;
};

class CBank {
  public:
    CName m_strName;
    uint8_t m_msb = 255;  // bank select MSB; 255: none given
    uint8_t m_lsb = 255;  // bank select LSB; 255: none given
    CToneNames m_strTone;

  private:
    friend class CPC;
    friend class CInstMaps;
    CBank* m_pNext = nullptr;  // the next bank of the same slot
};

// One program slot: the banks in the order they were added. An empty slot is not written.
// The slot lists the banks its collection keeps; it is read front to back.
class CPC {
  public:
    class Iterator {
      public:
        explicit Iterator(const CBank* bank) : m_pBank(bank) {}
        const CBank& operator*() const { return *m_pBank; }
        const CBank* operator->() const { return m_pBank; }
        Iterator& operator++() {
            m_pBank = m_pBank->m_pNext;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_pBank != other.m_pBank; }

      private:
        const CBank* m_pBank;
    };

    int GetSize() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }
    Iterator begin() const { return Iterator(m_pFirst); }
    Iterator end() const { return Iterator(nullptr); }

  private:
    friend class CInstMaps;
    CBank* m_pFirst = nullptr;
    CBank* m_pLast = nullptr;
    int m_nCount = 0;
};

class CInstMap {
  public:
    static constexpr int kProgramCount = 128;

    explicit CInstMap(std::string name) : m_strName(std::move(name)) {}
    CInstMap(const CInstMap&) = delete;
    CInstMap& operator=(const CInstMap&) = delete;

    const std::string m_strName;
    std::array<CPC, kProgramCount> m_pc;  // index: program number 0 to 127
};

// The maps of one collection in creation order, with an index by exact name. The collection
// keeps the banks, drum kits and name bytes of all its maps.
class CInstMaps : public CAutoDeletePtrArray<CInstMap*, CInstMap*> {
  public:
    CInstMaps() = default;
    // The index is emptied before the maps are deleted.
    ~CInstMaps() override { m_mapByName.clear(); }

    // Appends a new bank to the slot `program` (0 to 127, the caller's guarantee) of the map
    // `mapName`, creating the map on its first bank. The bank stays owned by the collection.
    CBank* AddBank(std::string_view mapName, uint8_t msb, uint8_t lsb, uint8_t program,
                   std::string_view bankName);
    // Appends a bank equal to `bank`, which this collection holds, to the end of `slot`, a slot
    // of one of its maps; the two share their names.
    CBank* AddCopy(const CBank& bank, CPC& slot);
    // The map of that name (compared byte for byte), created at the end if there is none.
    CInstMap* GetMap(std::string_view name);

    // A new drum kit with that name and no key names, kept by the collection.
    CDrumKit* AddKit(std::string_view name);
    // Names the key `key` (below 128) of the kit; an empty name clears it.
    void SetTone(CDrumKit* kit, size_t key, std::string_view name);
    // The bank takes the kit's name and shares its key names.
    static void UseKit(CBank* bank, const CDrumKit* kit);
    // The bank shares the kit's key names and keeps its own name.
    static void ShareKeyNames(CBank* bank, const CDrumKit* kit) { bank->m_strTone.m_pKit = kit; }
    // Appends a new bank to the slot `program` of `map`, a map of this collection, found by
    // itself rather than by its name (two maps may have names alike).
    CBank* AddBankTo(CInstMap& map, uint8_t msb, uint8_t lsb, uint8_t program,
                     std::string_view bankName);

    // The number of banks in all maps.
    size_t BankCount() const { return m_nBanks; }

  private:
    std::unordered_map<std::string_view, CInstMap*> m_mapByName;  // views of the maps' names
    // Blocks grow with the collection, from kFirstBlock banks up to kBlock: a small module takes
    // a little memory, a large one few blocks.
    static constexpr size_t kFirstBlock = 16;
    static constexpr size_t kBlock = 4096;
    std::vector<std::unique_ptr<CBank[]>> m_banks;  // the blocks, never moved
    CBank* m_pFreeBank = nullptr;                   // the next unused bank of the last block
    size_t m_nFreeBanks = 0;                        // how many of those are left
    size_t m_nBanks = 0;
    CBank* NewBank(CPC& slot);
    std::vector<std::unique_ptr<CDrumKit>> m_kits;
    CNameStore m_names;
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
