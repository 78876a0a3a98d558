// Linked with the command line's own objects into a copy of the program whose memory runs short
// on request (mapweld-refusing on Linux, mapweld-cli-refusing.exe on Windows): every allocation of
// its C++ code comes through this operator new, which refuses a request of more than
// MAPWELD_TEST_REFUSED_ABOVE bytes as the system refuses one when memory runs out, with
// std::bad_alloc. (Wine takes a job's memory limit but does not hold a program to it, so the real
// program cannot be made to run out there; on Linux an address-space limit can, but it cannot
// pick the moment.)
//
// MAPWELD_TEST_REFUSED_WITH=exception makes the refusal a std::runtime_error, and =unknown an
// exception of no standard type: what any other fault deep in the conversion would throw.
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

enum class Refusal { BadAlloc, Exception, Unknown };

struct Refusing {
    std::size_t above = 0;  // 0: nothing is refused
    Refusal with = Refusal::BadAlloc;
};

// Read once, without allocating.
const Refusing& Settings() {
    static const Refusing settings = [] {
        Refusing read;
        if (const char* above = std::getenv("MAPWELD_TEST_REFUSED_ABOVE"))
            read.above = std::strtoull(above, nullptr, 10);
        if (const char* with = std::getenv("MAPWELD_TEST_REFUSED_WITH")) {
            if (std::strcmp(with, "exception") == 0) read.with = Refusal::Exception;
            if (std::strcmp(with, "unknown") == 0) read.with = Refusal::Unknown;
        }
        return read;
    }();
    return settings;
}

struct NotAStandardException {};

}  // namespace

void* operator new(std::size_t size) {
    const Refusing& refusing = Settings();
    if (refusing.above != 0 && size > refusing.above) {
        switch (refusing.with) {
            case Refusal::BadAlloc:
                throw std::bad_alloc();
            case Refusal::Exception:
                throw std::runtime_error("a request the test refused");
            case Refusal::Unknown:
                throw NotAStandardException();
        }
    }
    void* p = std::malloc(size != 0 ? size : 1);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

// Arrays come the same way. (libstdc++'s own operator new[] calls the operator new above, but
// AddressSanitizer's does not.)
void* operator new[](std::size_t size) { return ::operator new(size); }

// The matching deletes: what this operator new gives comes from malloc, and AddressSanitizer's
// own delete would take it for a mismatch.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
