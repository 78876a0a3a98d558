#include "platform/files.h"

namespace mapweld {

WriteStatus WriteFileReplacing(const std::string& path, const ContentProducer& produce,
                               std::string& reason) {
    return WriteFile(path, produce, reason, IfExists::Replace);
}

std::string TooLargeReason(size_t limit) {
    return "too large (limit " + std::to_string(limit >> 20) + " MB)";
}

WriteStatus WriteFileReplacing(const std::string& path, std::string_view bytes,
                               std::string& reason) {
    return WriteFileReplacing(
        path, [bytes](ByteSink& sink) { return sink.Write(bytes), true; }, reason);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
#ifdef _WIN32
    const char separator = '\\';
    const bool ends = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
#else
    const char separator = '/';
    const bool ends = !folder.empty() && folder.back() == '/';
#endif
    if (folder.empty()) return name;
    return ends ? folder + name : folder + separator + name;
}

}  // namespace mapweld
