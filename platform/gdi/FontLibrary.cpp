#include "platform/gdi/FontLibrary.h"

#include "platform/core/CodePage.h"
#include "platform/core/WideString.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <system_error>
#include <thread>

namespace ce {

namespace {

// The set-up of texts started ahead of the first one: the code page's
// converters, then the fonts. A process that ends while it runs waits for
// it at exit rather than cutting it off inside fontconfig.
class Preparation {
public:
    ~Preparation()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    void Start()
    {
        std::call_once(m_once, [this] {
            try {
                m_thread = std::thread([] {
                    // The program's texts come first: its configuration is
                    // read in the code page before its first paint.
                    PrepareAnsiCodePage();
                    FontLibrary::Instance().FindKoreanFaces();
                });
            } catch (const std::system_error&) {
                // Without a thread the set-up happens at the first text.
            }
        });
    }

private:
    std::once_flag m_once;
    std::thread m_thread;
};

}

void FontLibrary::PrepareAhead()
{
    static Preparation preparation;
    preparation.Start();
}

FontLibrary& FontLibrary::Instance()
{
    // Never destroyed: fonts held elsewhere may outlive any order of exit,
    // and their faces need the FreeType library.
    static FontLibrary& library = *new FontLibrary;
    return library;
}

FontLibrary::FontLibrary()
{
    FT_Library library = nullptr;
    // On failure m_freetype stays null, and freetype() then returns null.
    if (FT_Init_FreeType(&library) == 0)
        m_freetype = library;
    FcInit();
}

FontInstance::FaceFile FontLibrary::Find(const std::string& family, bool bold, bool italic, bool korean)
{
    FontInstance::FaceFile result;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return result;
    if (!family.empty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    if (korean) {
        FcLangSet* langs = FcLangSetCreate();
        FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>("ko"));
        FcPatternAddLangSet(pattern, FC_LANG, langs);
        FcLangSetDestroy(langs);
    }
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult outcome = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &outcome);
    FcPatternDestroy(pattern);
    if (!match)
        return result;
    FcChar8* file = nullptr;
    int index = 0;
    int weight = FC_WEIGHT_REGULAR;
    bool family_found = family.empty();
    // The strings read from the match belong to it, so the path is copied out before the match is
    // destroyed.
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        result.path = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        result.index = index;
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        // Set when bold was asked for but the match is lighter than demibold: a regular face (80
        // against 180) gets it, a real bold one (200) does not.
        result.synthetic_bold = bold && weight < FC_WEIGHT_DEMIBOLD;
        FcChar8* name = nullptr;
        // fontconfig offers its nearest face even for an unknown family, so the match counts only
        // if one of its names equals the requested one, ignoring case. A face can carry several
        // names, hence the loop.
        for (int i = 0; !family_found && FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
            family_found = EqualsIgnoreCase(WideFromUtf8(reinterpret_cast<const char*>(name)), WideFromUtf8(family));
        }
    }
    FcPatternDestroy(match);
    // The empty path tells Resolve to put the Korean face in the primary's place.
    if (!family_found && !korean)
        result.path.clear();
    return result;
}

void FontLibrary::FindKoreanFaces()
{
    std::lock_guard lock(m_mutex);
    for (bool bold : { true, false })
        Korean(bold, false);
    if (m_families)
        return;
    FcPattern* any = FcPatternCreate();
    FcObjectSet* families = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = any && families ? FcFontList(nullptr, any, families) : nullptr;
    if (fonts) {
        std::set<WString> names;
        for (int i = 0; i < fonts->nfont; ++i) {
            FcChar8* name = nullptr;
            for (int k = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, k, &name) == FcResultMatch; ++k)
                names.insert(FoldedCopy(WideFromUtf8(reinterpret_cast<const char*>(name))));
        }
        m_families = std::move(names);
        FcFontSetDestroy(fonts);
    }
    if (families)
        FcObjectSetDestroy(families);
    if (any)
        FcPatternDestroy(any);
}

const FontInstance::FaceFile& FontLibrary::Korean(bool bold, bool italic)
{
    auto found = m_korean.find({ bold, italic });
    if (found == m_korean.end())
        found = m_korean.emplace(std::make_pair(bold, italic), Find(std::string(), bold, italic, true)).first;
    return found->second;
}

std::shared_ptr<FontInstance> FontLibrary::Resolve(const LOGFONTW& logfont)
{
    std::size_t length = 0;
    while (length < LF_FACESIZE && logfont.lfFaceName[length])
        ++length;
    std::string family = Utf8FromWide(WStringView(logfont.lfFaceName, length));
    bool bold = logfont.lfWeight >= FW_SEMIBOLD;
    bool italic = logfont.lfItalic != 0;

    std::lock_guard lock(m_mutex);
    auto key = std::make_tuple(Utf8FromWide(FoldedCopy(WideFromUtf8(family))), bold, italic);
    auto faces = m_faces.find(key);
    if (faces == m_faces.end()) {
        // The face asked for when the host has it, else the Korean face; the
        // Korean face also stands behind every character the first lacks.
        FontInstance::FaceFile korean = Korean(bold, italic);
        // A family no font of the host has matches nothing of its own.
        const bool host_lacks_it = m_families && !m_families->count(FoldedCopy(WideFromUtf8(family)));
        FontInstance::FaceFile primary
            = family.empty() || host_lacks_it ? FontInstance::FaceFile() : Find(family, bold, italic, false);
        if (primary.path.empty())
            primary = korean;
        faces = m_faces.emplace(key, std::make_pair(primary, korean)).first;
    }
    const auto& [primary, korean] = faces->second;
    auto instance_key = std::make_tuple(primary.path, primary.index, logfont.lfHeight, bold, logfont.lfUnderline != 0);
    auto found = m_instances.find(instance_key);
    if (found != m_instances.end())
        return found->second;
    auto instance = std::make_shared<FontInstance>(primary, korean, logfont.lfHeight, logfont.lfUnderline != 0);
    m_instances.emplace(instance_key, instance);
    return instance;
}

}
