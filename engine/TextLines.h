#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace segmora {

// Lines of bytes held compactly: the lines one after another in one block
// and where each ends, so that a report of two million lines costs its
// bytes and eight bytes a line rather than a string each.
class TextLines {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;
        const_iterator() = default;
        const_iterator(const TextLines *lines, std::size_t at) : Lines(lines), At(at) {}
        std::string_view operator*() const { return (*Lines)[At]; }
        const_iterator &operator++() {
            ++At;
            return *this;
        }
        const_iterator operator++(int) { return {Lines, At++}; }
        difference_type operator-(const const_iterator &other) const {
            return static_cast<difference_type>(At) - static_cast<difference_type>(other.At);
        }
        bool operator==(const const_iterator &other) const { return At == other.At; }

    private:
        const TextLines *Lines = nullptr;
        std::size_t At = 0;
    };

    TextLines() = default;
    TextLines(std::initializer_list<std::string_view> lines) {
        for (const std::string_view line : lines)
            push_back(line);
    }

    std::size_t size() const { return Ends.size(); }
    bool empty() const { return Ends.empty(); }
    std::string_view operator[](std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : Ends[i - 1];
        return std::string_view(Bytes).substr(begin, Ends[i] - begin);
    }
    std::string_view front() const { return (*this)[0]; }
    std::string_view back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    void push_back(std::string_view line) {
        Bytes += line;
        Ends.push_back(Bytes.size());
    }
    void reserve(std::size_t lines) { Ends.reserve(lines); }
    void clear() {
        Bytes.clear();
        Ends.clear();
    }
    // Gives back the room kept for lines to come.
    void shrink_to_fit() {
        Bytes.shrink_to_fit();
        Ends.shrink_to_fit();
    }

    friend bool operator==(const TextLines &a, const TextLines &b) {
        return a.Ends == b.Ends && a.Bytes == b.Bytes;
    }
    friend bool operator==(const TextLines &a, const std::vector<std::string> &b) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }
    // As a test framework prints it: the lines, quoted.
    friend std::ostream &operator<<(std::ostream &out, const TextLines &lines) {
        out << "{";
        for (std::size_t i = 0; i < lines.size(); ++i)
            out << (i == 0 ? " \"" : ", \"") << lines[i] << "\"";
        return out << " }";
    }

private:
    std::string Bytes;
    std::vector<std::size_t> Ends; // Ends[i]: where line i ends in Bytes
};

} // namespace segmora
