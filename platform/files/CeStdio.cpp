#include "platform/files/CeStdio.h"

#include "platform/core/CodePage.h"
#include "platform/core/HostIo.h"
#include "platform/core/LastError.h"
#include "platform/core/UniqueFd.h"
#include "platform/files/DirectoryCache.h"
#include "platform/files/FileFaults.h"
#include "platform/files/PathResolver.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using ce::FileFaults;

struct OpenMode {
    char kind { 0 };
    bool update { false };
    bool text { true };
    bool commit { false };
};

bool ParseMode(ce::WStringView mode, OpenMode& out)
{
    if (mode.empty() || (mode[0] != u'r' && mode[0] != u'w' && mode[0] != u'a'))
        return false;
    out.kind = static_cast<char>(mode[0]);
    for (char16_t c : mode.substr(1)) {
        if (c == u'+')
            out.update = true;
        else if (c == u't')
            out.text = true;
        else if (c == u'b')
            out.text = false;
        else if (c == u'c')
            out.commit = true;
        else if (c == u'n')
            out.commit = false;
        else
            return false;
    }
    return true;
}

// The state behind one stream: the host descriptor, the stdio buffer and,
// in text mode, the raw bytes read ahead so that a "\r\n" split between two
// reads is still seen as one line end.
class StreamCookie {
public:
    StreamCookie(ce::UniqueFd fd, bool text, bool commit)
        : m_fd(std::move(fd))
        , m_text(text)
        , m_commit(commit)
        , m_stdio_buffer(std::make_unique_for_overwrite<char[]>(kStdioBuffer))
    {
    }

    // The buffer stdio fills; it lives as long as the stream.
    char* StdioBuffer() { return m_stdio_buffer.get(); }
    static constexpr std::size_t kStdioBuffer = 65536;

    ssize_t Read(char* buffer, std::size_t size)
    {
        if (!m_text) {
            if (!Counted())
                return Fail(EIO);
            ssize_t got;
            do
                got = ::read(m_fd.get(), buffer, size);
            while (got < 0 && errno == EINTR);
            return got;
        }
        std::size_t out = 0;
        while (out < size) {
            if (m_pos == m_raw.size()) {
                if (out > 0 || m_eof)
                    break;
                if (!Refill(false))
                    return out > 0 ? static_cast<ssize_t>(out) : -1;
                if (m_pos == m_raw.size())
                    break;
            }
            char c = m_raw[m_pos];
            if (c != '\r') {
                buffer[out++] = c;
                ++m_pos;
                continue;
            }
            if (m_pos + 1 == m_raw.size() && !m_eof) {
                // The line end may continue in the next raw read.
                if (!Refill(true))
                    return out > 0 ? static_cast<ssize_t>(out) : -1;
                continue;
            }
            if (m_pos + 1 < m_raw.size() && m_raw[m_pos + 1] == '\n') {
                buffer[out++] = '\n';
                m_pos += 2;
            } else {
                buffer[out++] = '\r';
                ++m_pos;
            }
        }
        return static_cast<ssize_t>(out);
    }

    ssize_t Write(const char* buffer, std::size_t size)
    {
        std::string translated;
        const char* bytes = buffer;
        std::size_t length = size;
        if (m_text) {
            translated.reserve(size + size / 16);
            for (std::size_t i = 0; i < size; ++i) {
                if (buffer[i] == '\n')
                    translated.push_back('\r');
                translated.push_back(buffer[i]);
            }
            bytes = translated.data();
            length = translated.size();
        }
        switch (FileFaults::Next()) {
        case FileFaults::Outcome::Proceed:
            break;
        case FileFaults::Outcome::Fail:
            return Fail(EIO);
        case FileFaults::Outcome::CutShort:
            ce::WriteAll(m_fd.get(), bytes, length / 2);
            return Fail(EIO);
        }
        if (!ce::WriteAll(m_fd.get(), bytes, length))
            return -1;
        if (m_commit) {
            // While stdio fills its buffer it hands over whole buffers; a
            // part of one comes from a flush or the close, the moment a
            // commit stream reaches the storage. A flush that happens to
            // hold whole buffers is committed by the next flush or the
            // close instead.
            m_uncommitted = true;
            if (size % kStdioBuffer != 0 && !Commit())
                return -1;
        }
        return static_cast<ssize_t>(size);
    }

    int Seek(off64_t* offset, int whence)
    {
        off64_t target = *offset;
        if (whence == SEEK_CUR) {
            // The position of the caller is behind the bytes read ahead.
            target -= static_cast<off64_t>(m_raw.size() - m_pos);
        }
        off64_t position = ::lseek64(m_fd.get(), target, whence);
        if (position < 0)
            return -1;
        m_raw.clear();
        m_pos = 0;
        m_eof = false;
        *offset = position;
        return 0;
    }

    int Close()
    {
        bool committed = !m_commit || Commit();
        bool closed = m_fd.Close();
        return committed && closed ? 0 : -1;
    }

private:
    static ssize_t Fail(int error)
    {
        errno = error;
        return -1;
    }

    static bool Counted() { return FileFaults::Next() == FileFaults::Outcome::Proceed; }

    bool Commit()
    {
        if (!m_uncommitted)
            return true;
        if (::fdatasync(m_fd.get()) != 0)
            return false;
        m_uncommitted = false;
        return true;
    }

    // Reads more raw bytes; `keep_tail` keeps the unread ones in front.
    bool Refill(bool keep_tail)
    {
        if (!Counted()) {
            errno = EIO;
            return false;
        }
        std::vector<char> tail;
        if (keep_tail)
            tail.assign(m_raw.begin() + static_cast<std::ptrdiff_t>(m_pos), m_raw.end());
        m_raw.assign(tail.begin(), tail.end());
        m_pos = 0;
        std::size_t kept = m_raw.size();
        m_raw.resize(kept + kChunk);
        ssize_t got;
        do
            got = ::read(m_fd.get(), m_raw.data() + kept, kChunk);
        while (got < 0 && errno == EINTR);
        if (got < 0) {
            m_raw.resize(kept);
            return false;
        }
        m_raw.resize(kept + static_cast<std::size_t>(got));
        if (got == 0)
            m_eof = true;
        return true;
    }

    static constexpr std::size_t kChunk = 8192;
    ce::UniqueFd m_fd;
    bool m_text;
    bool m_commit;
    bool m_uncommitted { false };
    // Not cleared: stdio writes before it reads, and a small file's open
    // need not touch all of it.
    std::unique_ptr<char[]> m_stdio_buffer;
    std::vector<char> m_raw;
    std::size_t m_pos { 0 };
    bool m_eof { false };
};

ssize_t CookieRead(void* cookie, char* buffer, size_t size)
{
    return static_cast<StreamCookie*>(cookie)->Read(buffer, size);
}

ssize_t CookieWrite(void* cookie, const char* buffer, size_t size)
{
    ssize_t written = static_cast<StreamCookie*>(cookie)->Write(buffer, size);
    // glibc takes 0 as an error; a failed write must not look like success.
    return written < 0 ? 0 : written;
}

int CookieSeek(void* cookie, off64_t* offset, int whence)
{
    return static_cast<StreamCookie*>(cookie)->Seek(offset, whence);
}

int CookieClose(void* cookie)
{
    auto* stream = static_cast<StreamCookie*>(cookie);
    int result = stream->Close();
    delete stream;
    return result;
}

FILE* FailOpen(DWORD error, int error_number)
{
    SetLastError(error);
    errno = error_number;
    return nullptr;
}

}

FILE* ce_wfopen(LPCWSTR path, LPCWSTR mode)
{
    OpenMode open_mode;
    if (!path || !mode || !ParseMode(mode, open_mode))
        return FailOpen(ERROR_INVALID_PARAMETER, EINVAL);

    ce::ResolvedPath resolved;
    if (!ce::ResolvePath(path, resolved))
        return FailOpen(GetLastError(), GetLastError() == ERROR_FILENAME_EXCED_RANGE ? ENAMETOOLONG : ENOENT);
    bool writes = open_mode.kind != 'r' || open_mode.update;
    if (resolved.exists) {
        if (resolved.IsDirectory() || resolved.is_root)
            return FailOpen(ERROR_ACCESS_DENIED, EACCES);
        if (writes && ce::IsReadOnly(resolved.info))
            return FailOpen(ERROR_ACCESS_DENIED, EACCES);
    } else {
        if (open_mode.kind == 'r')
            return FailOpen(resolved.MissingError(), ENOENT);
        if (!resolved.parent_exists)
            return FailOpen(ERROR_PATH_NOT_FOUND, ENOENT);
        if (ce::EqualsIgnoreCase(resolved.ce.components().front(), u".device"))
            return FailOpen(ERROR_ACCESS_DENIED, EACCES);
    }
    if (FileFaults::Next() != FileFaults::Outcome::Proceed)
        return FailOpen(ERROR_WRITE_FAULT, EIO);

    int flags = O_CLOEXEC | (open_mode.update ? O_RDWR : (open_mode.kind == 'r' ? O_RDONLY : O_WRONLY));
    if (open_mode.kind == 'w')
        flags |= O_CREAT | O_TRUNC;
    else if (open_mode.kind == 'a')
        flags |= O_CREAT | O_APPEND;
    ce::UniqueFd fd(::open(resolved.host.c_str(), flags, 0644));
    if (!fd) {
        int error = errno;
        return FailOpen(ce::Win32ErrorFromErrno(error), error);
    }
    if (!resolved.exists)
        ce::DirectoryCache::Instance().Added(resolved.parent_host, resolved.leaf);

    std::string host_mode(1, open_mode.kind);
    if (open_mode.update)
        host_mode += '+';
    auto* cookie = new StreamCookie(std::move(fd), open_mode.text, open_mode.commit);
    FILE* stream = ::fopencookie(
        cookie, host_mode.c_str(), cookie_io_functions_t { CookieRead, CookieWrite, CookieSeek, CookieClose });
    if (!stream) {
        int error = errno;
        delete cookie;
        return FailOpen(ERROR_NOT_ENOUGH_MEMORY, error);
    }
    // With a buffer of a known size a commit stream can tell flushes from
    // full buffers. Were it refused, stdio's own buffer would make every
    // write look like a flush: slower, never less safe.
    std::setvbuf(stream, cookie->StdioBuffer(), _IOFBF, StreamCookie::kStdioBuffer);
    SetLastError(ERROR_SUCCESS);
    return stream;
}

FILE* ce_fopen(const char* path, const char* mode)
{
    if (!path || !mode)
        return FailOpen(ERROR_INVALID_PARAMETER, EINVAL);
    ce::WString wide_path = ce::WideFromAnsi(path);
    ce::WString wide_mode = ce::WideFromAnsi(mode);
    return ce_wfopen(wide_path.c_str(), wide_mode.c_str());
}
