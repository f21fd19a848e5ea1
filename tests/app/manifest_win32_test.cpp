// Windows only: what korvane.exe carries besides its code. The process manifest (read here with a
// small namespace-aware XML reader and, independently, through the system's activation context),
// the icon, the version information and the PE subsystem.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "build_settings.h"
#include "platform/win32/wide.h"
#include "windows/resource_ids.h"

namespace korvane::app {
namespace {

// The wide form of the path, as the W functions below need it.
const std::wstring kExe = std::filesystem::path(KORVANE_EXE).wstring();

// ---- A reader for the XML of a manifest: elements, attributes, text, comments, namespaces. ----

struct Element {
    std::string ns;    // namespace URI
    std::string name;  // local name
    std::map<std::string, std::string> attributes;  // as written, namespace declarations left out
    std::string text;  // character data directly inside, surrounding white space trimmed
    std::vector<Element> children;
};

// A recursive-descent reader with a single cursor, pos_, that only moves forward. A helper that
// meets malformed text reports failure and leaves the cursor where it is, so the failure must be
// passed up until document() returns nothing. The reader only views the text, which must outlive
// it; the Element tree holds copies.
class XmlReader {
public:
    explicit XmlReader(std::string_view text) : text_(text) {}

    // The root element, or nothing when the text is not well-formed.
    std::optional<Element> document() {
        // A UTF-8 byte order mark is neither white space nor `<`, so the root would be refused if
        // these three bytes were not stepped over.
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
        if (!misc()) return std::nullopt;
        Element root;
        // The `xml` prefix is bound without being declared. There is no entry for the default
        // namespace, so an unprefixed root without xmlns ends up with an empty `ns`.
        if (!element(root, {{"xml", "http://www.w3.org/XML/1998/namespace"}})) return std::nullopt;
        // After the root only white space, comments and processing instructions may follow. A
        // second root element, for example, leaves pos_ short of the end and the document is
        // refused.
        if (!misc() || pos_ != text_.size()) return std::nullopt;
        return root;
    }

private:
    using Scope = std::map<std::string, std::string>;  // prefix ("" for the default) -> URI

    static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    static std::string trim(const std::string& s) {
        const auto first = s.find_first_not_of(" \t\r\n");
        // Without this case, text made only of white space would call substr with npos, which
        // throws.
        if (first == std::string::npos) return {};
        return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
    }
    // substr shortens the length near the end of the text, so a partial match there compares
    // unequal instead of reading past the end. pos_ must not exceed the size, or substr throws.
    bool starts(std::string_view s) const { return text_.substr(pos_, s.size()) == s; }
    void spaces() {
        while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
    }
    bool skip_past(std::string_view end) {
        const auto at = text_.find(end, pos_);
        if (at == std::string_view::npos) return false;
        pos_ = at + end.size();
        return true;
    }
    // White space, comments and processing instructions (the XML declaration among them).
    bool misc() {
        // The pieces may come in any order and number. The loop ends with true at the first thing
        // it does not know, the end of the text included, and with false only for a comment or
        // instruction that is not closed.
        for (;;) {
            spaces();
            if (starts("<!--")) {
                if (!skip_past("-->")) return false;
            } else if (starts("<?")) {
                if (!skip_past("?>")) return false;
            } else {
                return true;
            }
        }
    }
    // Reads up to white space or one of the listed delimiters, so the result may be empty and
    // callers must allow for that. A colon does not stop it: for `<a:b/>` the name is `a:b`, and
    // resolve() splits it later.
    std::string name() {
        const auto start = pos_;
        while (pos_ < text_.size() && !is_space(text_[pos_]) &&
               std::string_view("=/>\"'<").find(text_[pos_]) == std::string_view::npos) {
            ++pos_;
        }
        return std::string(text_.substr(start, pos_ - start));
    }
    // Character data up to `end`, with the predefined entities replaced.
    std::optional<std::string> chars(char end) {
        std::string out;
        while (pos_ < text_.size() && text_[pos_] != end) {
            // A bare `<` is not allowed in an attribute value. When `end` is itself `<`, as for
            // element text, the loop condition has already stopped and this line is not reached.
            if (text_[pos_] == '<') return std::nullopt;
            if (text_[pos_] != '&') {
                out += text_[pos_++];
                continue;
            }
            static const std::pair<std::string_view, char> entities[] = {
                {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
            const auto known = std::find_if(std::begin(entities), std::end(entities),
                                            [&](const auto& e) { return starts(e.first); });
            // Any other reference, a numeric one such as `&#65;` included, makes the text
            // unreadable to this reader.
            if (known == std::end(entities)) return std::nullopt;
            out += known->second;
            // Stepping over the whole entity keeps its result from being decoded again: `&amp;lt;`
            // gives `&` and then the plain letters `lt;`, so the outcome is `&lt;`.
            pos_ += known->first.size();
        }
        // Running out of text means the closing character is missing. On success the cursor stays
        // on that character, and the caller has to consume it.
        if (pos_ == text_.size()) return std::nullopt;
        return out;
    }
    // Splits a name at its first colon and looks the prefix up among the declarations in force.
    // With `p` bound to a URI, `p:security` yields that URI and the local name `security`. An
    // undeclared prefix is an error, while a missing default namespace just leaves `ns` empty.
    bool resolve(const std::string& qname, const Scope& scope, Element& out) {
        const auto colon = qname.find(':');
        const std::string prefix = colon == std::string::npos ? "" : qname.substr(0, colon);
        out.name = colon == std::string::npos ? qname : qname.substr(colon + 1);
        const auto uri = scope.find(prefix);
        if (uri == scope.end()) return prefix.empty();  // no default namespace: none
        out.ns = uri->second;
        return !out.name.empty();
    }

    // Reads one element from its `<` to the end of its closing tag, calling itself for children.
    // `scope` is taken by value, so declarations made on this element reach its descendants but
    // not its siblings or parent.
    bool element(Element& out, Scope scope) {
        if (!starts("<")) return false;
        ++pos_;
        const std::string qname = name();
        if (qname.empty()) return false;
        // Attributes are collected before any name is resolved, because the element's own prefix
        // may be declared by an attribute of the same tag.
        std::map<std::string, std::string> raw;
        for (;;) {
            const auto before = pos_;
            spaces();
            if (starts("/>") || starts(">")) break;
            if (pos_ == before) return false;  // attributes are separated by white space
            const std::string attribute = name();
            spaces();
            if (attribute.empty() || !starts("=")) return false;
            ++pos_;
            spaces();
            if (!starts("\"") && !starts("'")) return false;
            // Remembers which quote opened the value, so that the other kind may stand inside it,
            // as in \"it's\".
            const char quote = text_[pos_++];
            const auto value = chars(quote);
            if (!value) return false;
            ++pos_;
            if (!raw.emplace(attribute, *value).second) return false;  // written twice
        }
        for (const auto& [attribute, value] : raw) {
            if (attribute == "xmlns") {
                scope[""] = value;
            } else if (attribute.rfind("xmlns:", 0) == 0) {
                // 6 is the length of `xmlns:`, so `xmlns:p` binds the prefix `p`.
                scope[attribute.substr(6)] = value;
            } else {
                // Attribute names keep any prefix as written; only element names are resolved to a
                // namespace.
                out.attributes.emplace(attribute, value);
            }
        }
        if (!resolve(qname, scope, out)) return false;
        if (starts("/>")) {
            pos_ += 2;
            return true;
        }
        // The attribute loop ends only at `/>` or `>`, and the first was handled above, so this
        // steps over the `>`.
        ++pos_;
        std::string text;
        for (;;) {
            // Collects the text up to the next tag. Pieces on either side of a comment or child
            // are joined, so `a<b/>c` gives the text `ac`. An element still open at the end of the
            // input fails here.
            const auto data = chars('<');
            if (!data) return false;
            text += *data;
            if (starts("<!--")) {
                if (!skip_past("-->")) return false;
            } else if (starts("<?")) {
                if (!skip_past("?>")) return false;
            } else if (starts("</")) {
                pos_ += 2;
                // The end tag must repeat the start tag as written, prefix included; another
                // prefix for the same URI is refused.
                if (name() != qname) return false;
                spaces();
                if (!starts(">")) return false;
                ++pos_;
                out.text = trim(text);
                return true;
            } else if (starts("<!")) {
                return false;  // no CDATA or document types in a manifest
            } else {
                // The child is added first and filled in place. The reference stays valid during
                // the call because the recursion adds only to the child's own list, not to this
                // one.
                out.children.emplace_back();
                if (!element(out.children.back(), scope)) return false;
            }
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// ---- korvane.exe as a resource module. ----

class ResourceModule {
public:
    // Maps the file as data only, so its resources can be read without running any of its code. A
    // failed load leaves module_ null, which the tests check through get() before they ask for
    // resources.
    explicit ResourceModule(const std::wstring& path)
        : module_(LoadLibraryExW(path.c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    // A copy would free the same module handle a second time.
    ResourceModule(const ResourceModule&) = delete;
    ResourceModule& operator=(const ResourceModule&) = delete;
    ~ResourceModule() {
        if (module_) FreeLibrary(module_);
    }
    HMODULE get() const { return module_; }

    // The view points into the mapped module and is valid only while this object lives. Type comes
    // first here, whereas FindResourceW takes the name first. A resource that is missing or cannot
    // be loaded gives nullopt.
    std::optional<std::string_view> bytes(LPCWSTR type, LPCWSTR name) const {
        HRSRC found = FindResourceW(module_, name, type);
        if (!found) return std::nullopt;
        HGLOBAL loaded = LoadResource(module_, found);
        const void* data = loaded ? LockResource(loaded) : nullptr;
        if (!data) return std::nullopt;
        return std::string_view(static_cast<const char*>(data), SizeofResource(module_, found));
    }

private:
    HMODULE module_;
};

// ---- What the manifest must say, and nothing else. ----

constexpr const char* kAsmV1 = "urn:schemas-microsoft-com:asm.v1";
constexpr const char* kAsmV3 = "urn:schemas-microsoft-com:asm.v3";
constexpr const char* kCompatibility = "urn:schemas-microsoft-com:compatibility.v1";
constexpr const char* kSettings2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings";
constexpr const char* kSettings2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings";
constexpr const char* kSettings2019 = "http://schemas.microsoft.com/SMI/2019/WindowsSettings";

// An element name by namespace URI, so that comparisons do not depend on the prefixes the manifest
// happens to use.
struct Name {
    std::string ns;
    std::string local;
};

struct Expected {
    std::vector<Name> path;  // below <assembly>
    const char* attribute;   // nullptr: the element's text
    std::string value;
};

const std::vector<Name> kIdentity = {{kAsmV1, "assemblyIdentity"}};
const std::vector<Name> kExecutionLevel = {{kAsmV3, "trustInfo"},
                                           {kAsmV3, "security"},
                                           {kAsmV3, "requestedPrivileges"},
                                           {kAsmV3, "requestedExecutionLevel"}};
// Ends in the same element name as kIdentity; only the full path tells the program's own identity
// from that of the library it depends on.
const std::vector<Name> kCommonControls = {
    {kAsmV1, "dependency"}, {kAsmV1, "dependentAssembly"}, {kAsmV1, "assemblyIdentity"}};
const std::vector<Name> kSupportedOs = {
    {kCompatibility, "compatibility"}, {kCompatibility, "application"}, {kCompatibility, "supportedOS"}};
// The three-step path of one Windows setting. SystemReadsTheSameSettings recognises rows by this
// shape and takes the namespace and name to query from the last step.
std::vector<Name> setting(const char* ns, const char* local) {
    return {{kAsmV3, "application"}, {kAsmV3, "windowsSettings"}, {ns, local}};
}

// The single table behind the manifest tests: one requires each row, another refuses elements
// outside the rows' paths, and a third asks the system about the settings. A new manifest element
// therefore needs a row here. The identity's version has a fourth part appended, so a build
// version of 1.2.3 is expected as 1.2.3.0.
const std::vector<Expected>& expected_manifest() {
    static const std::vector<Expected> rows = {
        {kIdentity, "type", "win32"},
        {kIdentity, "name", KORVANE_BUILD_APP_ID},
        {kIdentity, "version", KORVANE_BUILD_VERSION ".0"},
        {kIdentity, "processorArchitecture", "amd64"},
        {kExecutionLevel, "level", "requireAdministrator"},
        {kExecutionLevel, "uiAccess", "false"},
        {kCommonControls, "type", "win32"},
        {kCommonControls, "name", "Microsoft.Windows.Common-Controls"},
        {kCommonControls, "version", "6.0.0.0"},
        {kCommonControls, "processorArchitecture", "*"},
        {kCommonControls, "publicKeyToken", "6595b64144ccf1df"},
        {kCommonControls, "language", "*"},
        // Windows 10, which also stands for Windows 11.
        {kSupportedOs, "Id", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"},
        {setting(kSettings2016, "dpiAwareness"), nullptr, "PerMonitorV2, PerMonitor"},
        {setting(kSettings2005, "dpiAware"), nullptr, "true/pm"},
        {setting(kSettings2016, "longPathAware"), nullptr, "true"},
        {setting(kSettings2019, "activeCodePage"), nullptr, "UTF-8"},
    };
    return rows;
}

// Used in failure messages and also as a key in HasNoOtherElements, so its format must stay the
// same as the one collect_paths builds.
std::string describe(const std::vector<Name>& path) {
    std::string out;
    for (const Name& n : path) out += "/{" + n.ns + "}" + n.local;
    return out;
}

// Adds one path for each element, parents before children. Siblings of the same name give the same
// string twice, which is how a repeated element is noticed.
void collect_paths(const Element& e, const std::string& above, std::vector<std::string>& out) {
    const std::string here = above + "/{" + e.ns + "}" + e.name;
    out.push_back(here);
    for (const Element& child : e.children) collect_paths(child, here, out);
}

// Follows the path one step at a time, with `level` holding every element that matches so far. The
// path starts below the root, and an empty one returns the root itself. The pointers refer into
// `root`, so the tree must not change while they are in use.
std::vector<const Element*> find_all(const Element& root, const std::vector<Name>& path) {
    std::vector<const Element*> level{&root};
    for (const Name& step : path) {
        std::vector<const Element*> next;
        for (const Element* e : level) {
            for (const Element& child : e->children) {
                if (child.ns == step.ns && child.name == step.local) next.push_back(&child);
            }
        }
        level = std::move(next);
    }
    return level;
}

// Loads and parses the manifest afresh for each test. A fatal failure in SetUp keeps gtest from
// running the test body, so the tests can rely on root_ being filled.
class ManifestWin32Test : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(exe_.get(), nullptr) << "cannot load " << KORVANE_EXE << ": error " << GetLastError();
        const auto text = exe_.bytes(RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID);
        ASSERT_TRUE(text) << "no RT_MANIFEST 1";
        manifest_text_ = std::string(*text);
        auto root = XmlReader(manifest_text_).document();
        ASSERT_TRUE(root) << "not well-formed XML:\n" << manifest_text_;
        root_ = std::move(*root);
    }

    ResourceModule exe_{kExe};
    std::string manifest_text_;
    Element root_;
};

TEST_F(ManifestWin32Test, SaysWhatTheProgramNeeds) {
    EXPECT_EQ(root_.ns, kAsmV1);
    EXPECT_EQ(root_.name, "assembly");
    EXPECT_EQ(root_.attributes["manifestVersion"], "1.0");
    for (const Expected& row : expected_manifest()) {
        const auto what = describe(row.path) + (row.attribute ? std::string(" @") + row.attribute : " text");
        const auto found = find_all(root_, row.path);
        // Exactly one match is required, so a missing element and a repeated one both stop the
        // test before found[0] is used.
        ASSERT_EQ(found.size(), 1u) << what;
        if (row.attribute) {
            const auto value = found[0]->attributes.find(row.attribute);
            ASSERT_NE(value, found[0]->attributes.end()) << what;
            EXPECT_EQ(value->second, row.value) << what;
        } else {
            EXPECT_EQ(found[0]->text, row.value) << what;
        }
    }
}

TEST_F(ManifestWin32Test, HasNoOtherElements) {
    // Every element is one of the expected rows' paths or one of their ancestors, each once.
    std::set<std::string> wanted{"/{" + std::string(kAsmV1) + "}assembly"};
    for (const Expected& row : expected_manifest()) {
        std::vector<Name> prefix;
        for (const Name& step : row.path) {
            prefix.push_back(step);
            // Adds every leading part of the path, since ancestors have no rows of their own.
            // kExecutionLevel, for instance, contributes four entries, from trustInfo down to
            // requestedExecutionLevel. Rows that share ancestors or attributes of one element
            // collapse in the set.
            wanted.insert("/{" + std::string(kAsmV1) + "}assembly" + describe(prefix));
        }
    }
    // A vector and not a set, so that an element present twice makes the lists differ.
    std::vector<std::string> present;
    collect_paths(root_, "", present);
    // The set iterates in sorted order, so this list has to be sorted the same way before the two
    // are compared.
    std::sort(present.begin(), present.end());
    EXPECT_EQ(present, std::vector<std::string>(wanted.begin(), wanted.end())) << manifest_text_;
}

// The system's own reading of the manifest, as it does when it starts the program.
TEST_F(ManifestWin32Test, SystemReadsTheSameSettings) {
    ACTCTXW request{};
    request.cbSize = sizeof request;
    // With this flag lpSource names a module, and the manifest is taken from the resource given in
    // lpResourceName instead of from a manifest file.
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = kExe.c_str();
    request.lpResourceName = CREATEPROCESS_MANIFEST_RESOURCE_ID;
    HANDLE context = CreateActCtxW(&request);
    // CreateActCtxW reports failure with INVALID_HANDLE_VALUE and not with null.
    ASSERT_NE(context, INVALID_HANDLE_VALUE) << "activation context refused: error " << GetLastError();

    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION run_level{};
    SIZE_T written = 0;
    ASSERT_TRUE(QueryActCtxW(0, context, nullptr, RunlevelInformationInActivationContext, &run_level,
                             sizeof run_level, &written));
    EXPECT_EQ(run_level.RunLevel, ACTCTX_RUN_LEVEL_REQUIRE_ADMIN);
    EXPECT_EQ(run_level.UiAccess, 0u);

    int settings = 0;
    for (const Expected& row : expected_manifest()) {
        // Keeps only the rows made by setting(). The supportedOS row also has three steps, but it
        // names an attribute and is left out.
        if (row.attribute || row.path.size() != 3 || row.path[1].local != "windowsSettings") continue;
        ++settings;
        const std::wstring ns = platform::win32::widen(row.path[2].ns);
        const std::wstring name = platform::win32::widen(row.path[2].local);
        wchar_t value[128] = L"";
        written = 0;
        // The buffer length is given in characters, not bytes, which is what std::size yields for
        // a wchar_t array.
        EXPECT_TRUE(QueryActCtxSettingsW(0, context, ns.c_str(), name.c_str(), value, std::size(value), &written))
            << row.path[2].local << ": error " << GetLastError();
        EXPECT_EQ(platform::win32::narrow(value), row.value) << row.path[2].local;
    }
    // Guards the filter above: if it stopped matching rows, the loop would check nothing and still
    // pass.
    EXPECT_EQ(settings, 4);
    ReleaseActCtx(context);
}

// The fixture looks only at the manifest with the program's own id, so this test lists all
// manifest resources by name and then by language.
TEST(ManifestCountWin32Test, IsTheOnlyManifest) {
    ResourceModule exe(kExe);
    ASSERT_NE(exe.get(), nullptr) << GetLastError();
    std::vector<std::wstring> names;
    ASSERT_TRUE(EnumResourceNamesW(
        exe.get(), RT_MANIFEST,
        [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR out) -> BOOL {
            // A lambda passed as a Windows callback cannot capture, so the vector travels through
            // the LONG_PTR parameter. An integer id is not a pointer to text and must not be read
            // as one; id 1 is recorded as `#1`.
            reinterpret_cast<std::vector<std::wstring>*>(out)->push_back(
                IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name)) : name);
            // Returning TRUE keeps the enumeration going; FALSE would end it after the first
            // entry.
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&names)));
    EXPECT_EQ(names, std::vector<std::wstring>{L"#1"});

    // One name can exist in several languages, which the list of names does not show.
    std::vector<WORD> languages;
    ASSERT_TRUE(EnumResourceLanguagesW(
        exe.get(), RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID,
        [](HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR out) -> BOOL {
            reinterpret_cast<std::vector<WORD>*>(out)->push_back(language);
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&languages)));
    EXPECT_EQ(languages.size(), 1u);
}

// ---- The icon. ----

struct IconEntry {
    int width;
    int height;
    std::uint32_t bytes;
    WORD id;
};

// The entries of a group icon resource (GRPICONDIR): a 6-byte header, then 14 bytes per image.
std::optional<std::vector<IconEntry>> group_entries(std::string_view group) {
    // Copies the bytes out, since a string_view promises no alignment for a 16-bit read.
    auto word = [&](std::size_t at) {
        std::uint16_t v;
        std::memcpy(&v, group.data() + at, 2);
        return v;
    };
    // The size test comes first, so the header words are read only when all six bytes are there.
    // The first word must be 0, and the second is 1 for icons.
    if (group.size() < 6 || word(0) != 0 || word(2) != 1) return std::nullopt;
    const std::size_t count = word(4);
    // The size must match the count exactly: two images need 6 + 28 = 34 bytes. This also keeps
    // every read in the loop below inside the data.
    if (group.size() != 6 + 14 * count) return std::nullopt;
    std::vector<IconEntry> out;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + 14 * i;
        IconEntry e{};
        // One byte cannot hold 256, so the format stores 0 for it. The cast keeps sizes from 128
        // to 255 from turning negative where char is signed.
        e.width = static_cast<unsigned char>(group[at]) == 0 ? 256 : static_cast<unsigned char>(group[at]);
        e.height = static_cast<unsigned char>(group[at + 1]) == 0 ? 256 : static_cast<unsigned char>(group[at + 1]);
        // Within an entry, the image's byte count is at offset 8 and its resource id at offset 12.
        std::memcpy(&e.bytes, group.data() + at + 8, 4);
        e.id = word(at + 12);
        out.push_back(e);
    }
    return out;
}

// Width and height from a PNG's header chunk.
std::optional<std::pair<int, int>> png_size(std::string_view image) {
    // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, the type at 12, the
    // width at 16 and the height at 20.
    if (image.size() < 24 || image.substr(0, 8) != "\x89PNG\r\n\x1a\n" || image.substr(12, 4) != "IHDR") {
        return std::nullopt;
    }
    auto big_endian = [&](std::size_t at) {
        int v = 0;
        // PNG stores numbers with the highest byte first, so the bytes 0, 0, 1, 0 give 256. The
        // cast stops a byte above 127 from being sign-extended over the others.
        for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(image[at + i]);
        return v;
    };
    return std::pair{big_endian(16), big_endian(20)};
}

TEST(IconWin32Test, GroupNamesLargeAndSmallImagesThatDecode) {
    ResourceModule exe(kExe);
    ASSERT_NE(exe.get(), nullptr) << GetLastError();
    const auto group = exe.bytes(RT_GROUP_ICON, MAKEINTRESOURCEW(KORVANE_ICON));
    ASSERT_TRUE(group) << "no icon group KORVANE_ICON";
    const auto entries = group_entries(*group);
    ASSERT_TRUE(entries) << "malformed icon group";

    // Filled from the group's entries and later used to check the system's choice. If two entries
    // had the same width, the later id would replace the earlier one.
    std::map<int, WORD> id_by_size;
    for (const IconEntry& e : *entries) {
        SCOPED_TRACE(testing::Message() << e.width << "x" << e.height << " id " << e.id);
        EXPECT_EQ(e.width, e.height);
        const auto image = exe.bytes(RT_ICON, MAKEINTRESOURCEW(e.id));
        ASSERT_TRUE(image) << "the group names an icon image that is missing";
        EXPECT_EQ(image->size(), e.bytes);
        // png_size gives nullopt for anything but a PNG, so this requires every image in the
        // group, small ones included, to be a PNG of the stated size.
        EXPECT_EQ(png_size(*image), std::pair(e.width, e.height));
        id_by_size[e.width] = e.id;
    }
    ASSERT_TRUE(id_by_size.count(256)) << "no 256x256 image";
    ASSERT_TRUE(id_by_size.count(32)) << "no 32x32 image";

    // The system picks those images for those sizes, and can make icons of them.
    auto* directory = reinterpret_cast<PBYTE>(const_cast<char*>(group->data()));
    for (const int size : {32, 256}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR), id_by_size[size]);
        // Can be used without a check, because the loop above has already asserted that each image
        // named by the group exists.
        const auto image = exe.bytes(RT_ICON, MAKEINTRESOURCEW(id_by_size[size]));
        HICON icon = CreateIconFromResourceEx(reinterpret_cast<PBYTE>(const_cast<char*>(image->data())),
                                              static_cast<DWORD>(image->size()), TRUE, 0x00030000, size, size,
                                              LR_DEFAULTCOLOR);
        EXPECT_NE(icon, nullptr) << GetLastError();
        // An icon made from resource bits is owned by the caller and has to be destroyed.
        if (icon) DestroyIcon(icon);
    }
}

// ---- Version information and the PE header. ----

TEST(VersionInfoWin32Test, NamesTheProductAndItsVersion) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(kExe.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version information: error " << GetLastError();
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(kExe.c_str(), 0, size, info.data()));

    // VerQueryValueW hands out pointers into `info`, here and for the strings below. Nothing is
    // freed separately, and `info` must stay alive and unchanged while they are used.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    // Each version part takes 16 bits. MS 0x00010002 with LS 0x00030000 reads as 1.2.3, and the
    // low half of LS is the fourth part, which must be 0.
    const std::string dotted = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                               std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                               std::to_string(HIWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(dotted, KORVANE_BUILD_VERSION);
    EXPECT_EQ(LOWORD(fixed->dwFileVersionLS), 0);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);

    // The strings are stored per language and code page, and this pair says which table to read.
    // If the file lists several pairs, the first is used.
    struct Translation {
        WORD language;
        WORD code_page;
    }* translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                               &length));
    ASSERT_GE(length, sizeof(Translation));
    wchar_t block[64];
    // The table's name is both numbers as four hex digits each: language 0x0409 with code page
    // 0x04b0 gives 040904b0.
    swprintf(block, std::size(block), L"\\StringFileInfo\\%04x%04x\\", translation->language,
             translation->code_page);

    const std::pair<const wchar_t*, std::string> strings[] = {
        {L"ProductName", "Korvane"},
        {L"FileDescription", "Korvane - Windows Optimization Tool"},
        {L"ProductVersion", KORVANE_BUILD_VERSION},
        {L"FileVersion", KORVANE_BUILD_VERSION},
    };
    for (const auto& [key, value] : strings) {
        wchar_t* text = nullptr;
        EXPECT_TRUE(VerQueryValueW(info.data(), (std::wstring(block) + key).c_str(),
                                   reinterpret_cast<void**>(&text), &length))
            << platform::win32::narrow(key);
        // When the key is missing `text` stays null, and an empty string is compared in its place,
        // so the check fails without reading through null.
        EXPECT_EQ(text ? platform::win32::narrow(text) : "", value) << platform::win32::narrow(key);
    }
}

// The Subsystem field of a PE file's optional header, read from the file.
std::optional<WORD> pe_subsystem(const std::wstring& path) {
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    IMAGE_DOS_HEADER dos{};
    // A file that cannot be opened or is too short fails the read, so e_magic is examined only
    // once the header is filled.
    if (!file.read(reinterpret_cast<char*>(&dos), sizeof dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) {
        return std::nullopt;
    }
    IMAGE_NT_HEADERS64 nt{};
    // e_lfanew is the file offset of the PE headers. The conditions run in order, so the fields
    // are looked at only after a full read. Only the 64-bit header layout is accepted; a 32-bit
    // program gives nullopt.
    if (!file.seekg(dos.e_lfanew) || !file.read(reinterpret_cast<char*>(&nt), sizeof nt) ||
        nt.Signature != IMAGE_NT_SIGNATURE || nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
        return std::nullopt;
    }
    return nt.OptionalHeader.Subsystem;
}

TEST(SubsystemWin32Test, ProgramIsGraphicalTestsAreConsole) {
    wchar_t self[MAX_PATH];
    // With a null module this is the path of the running test program, which serves as the console
    // example below.
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    EXPECT_EQ(pe_subsystem(kExe), IMAGE_SUBSYSTEM_WINDOWS_GUI);
    // The same reading tells a console program apart.
    EXPECT_EQ(pe_subsystem(self), IMAGE_SUBSYSTEM_WINDOWS_CUI);
}

}  // namespace
}  // namespace korvane::app
