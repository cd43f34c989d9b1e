// The benchmark's streaming floor: the least work that gives the splitter's
// output for the generated input without holding it in memory. It reads the
// input in 1 MiB pieces (pread into one buffer), gathers each program's
// bytes and writes them with one create, one write and one close, and nothing
// else: no log, no progress, no checks. A program larger than the buffer it
// gathers into (1 MiB) is written as it goes, 1 MiB a write.
//
//   bench_floor INPUT OUTPUT_FOLDER     (the folder must exist)
//
// It follows the rules of bench_baseline (the whole-file baseline): lines end
// at LF (a CR before it goes), leading bytes <= 0x20 are stripped, a line
// whose first byte is then "O" begins a program, lines before the first
// program go into the first file, "%" lines are dropped, every line is
// written with CR LF; a file is named after its program-number line cut
// before its first "(", plus the input's extension.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t Piece = size_t{1} << 20;

[[noreturn]] void Fail(const std::string &what) {
    std::fprintf(stderr, "bench_floor: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

void WriteAll(int fd, const std::string &bytes, const std::string &path) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            Fail(path);
        done += static_cast<size_t>(n);
    }
}

// One program's file: opened when its first bytes must go out (at its end,
// for all but the longest programs).
class Program {
public:
    explicit Program(int folder) : Folder(folder) { Bytes.reserve(Piece); }
    void Start(std::string name) { Name = std::move(name); }
    bool Started() const { return !Name.empty(); }
    void Append(std::string_view bytes) {
        Bytes.append(bytes);
        if (Bytes.size() >= Piece)
            Write();
    }
    void Finish() {
        if (!Started())
            return;
        Write();
        if (close(Fd) != 0)
            Fail(Name);
        Fd = -1;
        Name.clear();
    }
    std::string Before; // bytes before the first program

private:
    void Write() {
        if (Fd < 0) {
            Fd = openat(Folder, Name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (Fd < 0)
                Fail(Name);
        }
        WriteAll(Fd, Bytes, Name);
        Bytes.clear();
    }
    int Folder;
    int Fd = -1;
    std::string Name;
    std::string Bytes;
};

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_floor INPUT OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string input = argv[1];
    const int fd = open(input.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        Fail(input);
    const int folder = open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        Fail(argv[2]);
    const size_t slash = input.rfind('/');
    const size_t dot = input.rfind('.');
    const std::string extension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash) ? input.substr(dot)
                                                                                : std::string();

    // The buffer holds the unfinished line of the piece before and the next
    // piece (a line longer than a piece makes it grow).
    size_t capacity = 2 * Piece;
    auto buffer = std::make_unique_for_overwrite<char[]>(capacity);
    size_t held = 0; // bytes of an unfinished line at the buffer's head
    off_t offset = 0;
    Program program(folder);
    bool atEnd = false;
    while (!atEnd) {
        if (held + Piece > capacity) {
            capacity *= 2;
            auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
            std::memcpy(bigger.get(), buffer.get(), held);
            buffer = std::move(bigger);
        }
        ssize_t got;
        do
            got = pread(fd, buffer.get() + held, Piece, offset);
        while (got < 0 && errno == EINTR);
        if (got < 0)
            Fail(input);
        offset += got;
        atEnd = got == 0;
        const char *p = buffer.get();
        const char *const end = p + held + static_cast<size_t>(got);
        while (p < end) {
            const char *lf = static_cast<const char *>(std::memchr(p, '\n', end - p));
            if (!lf && !atEnd)
                break; // the line goes on in the next piece
            const char *stop = lf ? lf : end;
            const char *next = lf ? lf + 1 : end;
            if (stop > p && stop[-1] == '\r')
                --stop;
            while (p < stop && static_cast<unsigned char>(*p) <= 0x20)
                ++p;
            const std::string_view line(p, static_cast<size_t>(stop - p));
            p = next;
            if (!line.empty() && line.front() == 'O') {
                program.Finish();
                std::string name(line.substr(0, line.find('(')));
                name += extension;
                program.Start(std::move(name));
                program.Append(program.Before);
                program.Before.clear();
            }
            if (!line.empty() && line.front() == '%')
                continue;
            if (program.Started()) {
                program.Append(line);
                program.Append("\r\n");
            } else {
                program.Before.append(line);
                program.Before.append("\r\n");
            }
        }
        held = static_cast<size_t>(end - p);
        std::memmove(buffer.get(), p, held);
    }
    program.Finish();
    return 0;
}
