#pragma once

#include "platform/core/WideString.h"
#include "platform/gdi/FontInstance.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>

namespace ce {

// Finds faces with fontconfig and keeps the FreeType library and the font
// instances made so far. The launcher asks for a Korean face that the host
// does not have; fontconfig's plain match for a missing family is a Latin
// face, so a missing family is replaced by the best face for Korean
// ("lang=ko"), in the weight asked for.
class FontLibrary {
public:
    static FontLibrary& Instance();

    // Loads the code page's converters, sets fontconfig up and finds the
    // Korean faces on a thread of its own, once per process: fontconfig
    // reads its whole configuration before it answers a first question,
    // which would otherwise hold up a program's first paint. A process
    // asks for this as soon as it registers a window class on a screen.
    static void PrepareAhead();

    std::shared_ptr<FontInstance> Resolve(const LOGFONTW& logfont);
    // Finds the upright Korean faces that the terminal's texts fall back
    // on, bold and regular, ahead of the first text that needs them, and
    // the families the host has: a face asked for by a family that no font
    // of the host has then goes to the Korean face without a match.
    void FindKoreanFaces();

    // FreeType faces are not thread-safe; every FreeType call holds this.
    std::mutex& freetype_mutex() { return m_freetype_mutex; }
    void* freetype() const { return m_freetype; }

private:
    FontLibrary();

    FontInstance::FaceFile Find(const std::string& family, bool bold, bool italic, bool korean);
    // The best face for Korean in a weight and slant, found once. Called
    // under m_mutex.
    const FontInstance::FaceFile& Korean(bool bold, bool italic);

    void* m_freetype { nullptr };
    std::mutex m_freetype_mutex;
    std::mutex m_mutex;
    std::map<std::pair<bool, bool>, FontInstance::FaceFile> m_korean;
    // Every family name of every font of the host, folded to one case;
    // none until FindKoreanFaces lists them.
    std::optional<std::set<WString>> m_families;
    std::map<std::tuple<std::string, bool, bool>, std::pair<FontInstance::FaceFile, FontInstance::FaceFile>> m_faces;
    std::map<std::tuple<std::string, int, LONG, bool, bool>, std::shared_ptr<FontInstance>> m_instances;
};

}
