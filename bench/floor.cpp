// The floor of a whole conversion on this machine: read the imd file, scan it line by line,
// write about twice its size of XML-like text to a temporary file, fsync, rename over the output.
// No parsing, no model: any real converter needs at least this much work. The benchmark runs it
// beside mapweld on the same input.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: floor IMD OUT\n");
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st)) return 1;
    std::string in(static_cast<size_t>(st.st_size), '\0');
    if (read(fd, in.data(), in.size()) != st.st_size) return 1;
    close(fd);
    std::string out;
    out.reserve(in.size() * 2 + 4096);
    for (size_t i = 0; i < in.size();) {
        const char* nl = static_cast<const char*>(std::memchr(in.data() + i, '\n', in.size() - i));
        const size_t e = nl ? static_cast<size_t>(nl - in.data()) : in.size();
        out.append("\t\t\t\t<Bank Name=\"");
        out.append(in, i, e - i);
        out.append("\" LSB=\"0\" MSB=\"0\" />\r\n");
        i = e + 1;
    }
    const std::string tmp = std::string(argv[2]) + ".tmp";
    const int o = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || write(o, out.data(), out.size()) != static_cast<ssize_t>(out.size()) || fsync(o) ||
        close(o))
        return 1;
    return rename(tmp.c_str(), argv[2]) ? 1 : 0;
}
