#pragma once

#include <cstddef>
#include <string_view>

namespace kestrune {

// A byte array for the merge's large data, taken straight from the system's pages: it grows
// without copying (the pages are moved, not their bytes), asks for large pages, takes memory only
// where it is written, and can give back a part that is no longer needed while the rest is used.
class PageBuffer {
public:
    PageBuffer() = default;
    ~PageBuffer();
    PageBuffer(PageBuffer&& other) noexcept;
    PageBuffer& operator=(PageBuffer&& other) noexcept;
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;

    char* data() const { return m_data; }
    size_t size() const { return m_size; }
    std::string_view view() const { return std::string_view(m_data, m_size); }
    template <class T> T* as() const { return reinterpret_cast<T*>(m_data); }

    // Makes room for `bytes` in all. Throws std::bad_alloc when the system has no more.
    void reserve(size_t bytes);
    // Sets the size; bytes beyond the old size hold what they held, zero if never written.
    void resize(size_t bytes);
    // Grows by `bytes` and returns where they begin.
    char* extend(size_t bytes);
    void append(std::string_view bytes);
    // Gives back the memory of the bytes before `offset`, as far as whole large pages go; they
    // must not be read again.
    void releaseBefore(size_t offset);
    void reset();

private:
    char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
    size_t m_released = 0;
};

} // namespace kestrune
