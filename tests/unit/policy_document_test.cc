/*
 * Tests the two stages a policy document goes through: parse_bootstrap_policy, which reads the
 * text into a BootstrapPolicy, and validate_bootstrap_policy, which judges that value and yields a
 * VerifiedRelease. The reader takes the object form (eight known members, plus optional mirrors
 * and signature members) or the older eight-value array. It rejects any text or shape problem with
 * the single kFormatMessage, and it leaves value ranges and addresses to validation. Validation
 * applies its rules in a fixed order (target, versions, digest, download address, mirrors, size)
 * and returns the first failure. It calls the size probe only when the policy gives no size, and
 * FakeProbe records each address asked so the tests can check this.
 */
#include "network/policy_document.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace velmo {

// Readable failure output (found by argument-dependent lookup).
void PrintTo(const BootstrapPolicy& p, std::ostream* os) {
  *os << "{" << p.current_version << ", " << p.min_supported_version << ", " << p.latest_version
      << ", " << p.download_url << ", " << p.update_sha256 << ", "
      << (p.installer_bytes ? std::to_string(*p.installer_bytes) : "null") << ", " << p.target
      << ", " << p.arch << ", [";
  // Each mirror is printed followed by ";", so an empty list prints "[]" while one empty mirror
  // prints "[;]", and the two stay distinguishable in failure output.
  for (const std::string& mirror : p.mirrors) {
    *os << mirror << ";";
  }
  *os << "]}";
}

namespace {

// The tests compare these texts byte for byte with the errors returned, so each must match the
// library's message exactly; every reading failure in this file reports kFormatMessage.
constexpr char kFormatMessage[] = "正式更新策略格式无效，已停止当前操作。";
constexpr char kTargetMessage[] = "正式更新策略与当前 Windows x64 助手不匹配。";
constexpr char kVersionMessage[] = "正式更新策略中的版本号无效。";
constexpr char kVersionOrderMessage[] = "正式更新策略中的最低版本高于最新版本。";
constexpr char kDigestMessage[] = "正式安装包 SHA256 无效。";
constexpr char kSizeMessage[] = "正式安装包大小无效。";
constexpr char kHttpsMessage[] = "正式安装包地址必须是有效的 HTTPS 下载地址。";
constexpr char kMismatchMessage[] = "正式安装包地址与最新版本号不匹配。";
constexpr char kUrlFormatMessage[] = "正式安装包地址格式无效。";
constexpr char kSchemeMessage[] = "下载地址必须是 HTTP 或 HTTPS。";
constexpr char kPortMessage[] = "下载地址端口无效。";
constexpr char kHostMessage[] = "下载地址缺少服务器名称。";

// ---------------------------------------------------------------------------
// Reading the document. The reader does not judge the values, so short
// placeholders keep the bodies readable.

struct Member {
  // Member name, written without quotes; sample_object_with adds them.
  const char* key;
  // Raw JSON text of the value, so string values carry their own quotes and numbers do not; this
  // lets a test substitute null, a number or a container in the same slot.
  const char* value;
};

// The eight known members in one fixed order; sample_object_with rebuilds the object from this
// table, so this order is also the order inside kSampleObject.
constexpr Member kSampleMembers[] = {
    {"currentVersion", R"("a")"}, {"minSupportedVersion", R"("b")"},
    {"latestVersion", R"("c")"},  {"downloadUrl", R"("d")"},
    {"updateSha256", R"("e")"},   {"installerBytes", "5"},
    {"target", R"("f")"},         {"arch", R"("g")"},
};

// Holds the same placeholder values as kSampleMembers, in BootstrapPolicy's field order; the
// default size of 5 matches the sample's "installerBytes":5, so an unchanged sample parses to
// sample_policy().
BootstrapPolicy sample_policy(std::optional<uint64_t> installer_bytes = 5) {
  return BootstrapPolicy{"a", "b", "c", "d", "e", installer_bytes, "f", "g"};
}

BootstrapPolicy sample_policy_with_mirrors(std::vector<std::string> mirrors) {
  BootstrapPolicy p = sample_policy();
  p.mirrors = std::move(mirrors);
  return p;
}

// `count` placeholder mirrors "m0", "m1", ...
std::vector<std::string> numbered_mirrors(size_t count) {
  // For example, a count of 3 gives "m0", "m1", "m2"; placeholders are enough here because the
  // reader does not judge the addresses.
  std::vector<std::string> mirrors;
  for (size_t i = 0; i < count; ++i) {
    std::string name = "m";
    name += std::to_string(i);
    mirrors.push_back(std::move(name));
  }
  return mirrors;
}

// The JSON array of `mirrors`.
std::string mirrors_json(const std::vector<std::string>& mirrors) {
  std::string text = "[";
  for (const std::string& mirror : mirrors) {
    // A size above 1 means something beyond "[" is already there, so a comma goes before every
    // entry but the first; a count of 0 yields "[]". Entries are quoted without escaping, so they
    // must not hold a quote or a backslash.
    if (text.size() > 1) {
      text += ",";
    }
    text += "\"" + mirror + "\"";
  }
  return text + "]";
}

// The member "mirrors" holding `mirrors`.
std::string mirrors_member(const std::vector<std::string>& mirrors) {
  std::string member = "\"mirrors\":";
  member += mirrors_json(mirrors);
  return member;
}

// The sample object with `key` set to the JSON text `value`, or without
// `key` when `value` is nullopt.
std::string sample_object_with(std::string_view key, std::optional<std::string_view> value) {
  // Each member is copied in table order. The member whose name equals key is replaced by value,
  // or dropped when value is nullopt. An empty key matches no member, which is how kSampleObject
  // gets all eight unchanged. For example, ("installerBytes", "null") gives
  // ...,"installerBytes":null,...
  std::string body = "{";
  for (const Member& member : kSampleMembers) {
    std::string_view text = member.value;
    if (member.key == key) {
      if (!value) {
        continue;
      }
      text = *value;
    }
    if (body.size() > 1) {
      body += ",";
    }
    // Appended piece by piece: mingw-w64 GCC 12 at -O3 reports a false
    // -Wrestrict on "literal" + temporary string in these helpers.
    body += "\"";
    body += member.key;
    body += "\":";
    body += text;
  }
  return body + "}";
}

// The eight-member sample with every placeholder as given in kSampleMembers; most parse and reject
// cases are built from it.
const std::string kSampleObject = sample_object_with("", std::nullopt);

// The array form of the same sample: the values in field order, with the size as the sixth.
constexpr char kSampleArray[] = R"(["a","b","c","d","e",5,"f","g"])";

// `object` with more members before its closing brace.
std::string plus(const std::string& object, std::string_view members) {
  // Drops the object's final "}" and appends "," plus the members; for example, plus("{\"a\":1}",
  // "\"b\":2") gives {"a":1,"b":2}. The object must end in "}" and already hold at least one
  // member, or the comma would be misplaced.
  return object.substr(0, object.size() - 1) + "," + std::string(members) + "}";
}

std::string sample_object_plus(std::string_view members) {
  return plus(kSampleObject, members);
}

// For example, a depth of 3 gives "[[[]]]"; the cases use a depth of 100000 to check how the
// reader treats very deep nesting, whether closed or left open.
std::string nested_arrays(size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// One accepted document. The name becomes the gtest case suffix, and expected is the whole
// BootstrapPolicy, including array_form, signature and mirrors.
struct ParseCase {
  const char* name;
  std::string body;
  BootstrapPolicy expected;
};

class ParsePolicyTest : public testing::TestWithParam<ParseCase> {};

// Compares the entire struct, so any field the reader sets beyond what the case expects makes the
// test fail.
TEST_P(ParsePolicyTest, ReadsTheFields) {
  const Result<BootstrapPolicy> policy = parse_bootstrap_policy(GetParam().body);
  ASSERT_TRUE(policy.has_value()) << policy.error();
  EXPECT_EQ(*policy, GetParam().expected);
}

// Object-form documents: members may come in any order, a size of null and an absent size both
// read as nullopt, escapes decode to UTF-8 bytes, and JSON whitespace is allowed around and inside
// the document. Sizes up to UINT64_MAX are read here and are only judged later.
INSTANTIATE_TEST_SUITE_P(
    Object,
    ParsePolicyTest,
    testing::Values(
        ParseCase{"AllEightKeys", kSampleObject, sample_policy()},
        ParseCase{"KeysInAnotherOrder",
                  R"({"arch":"g","target":"f","installerBytes":5,"updateSha256":"e",)"
                  R"("downloadUrl":"d","latestVersion":"c","minSupportedVersion":"b",)"
                  R"("currentVersion":"a"})",
                  sample_policy()},
        ParseCase{"SizeNull", sample_object_with("installerBytes", "null"),
                  sample_policy(std::nullopt)},
        ParseCase{"SizeAbsent", sample_object_with("installerBytes", std::nullopt),
                  sample_policy(std::nullopt)},
        // Range checks belong to validation, not to reading.
        ParseCase{"SizeZero", sample_object_with("installerBytes", "0"), sample_policy(0)},
        ParseCase{"SizeAboveFourGiB", sample_object_with("installerBytes", "4294967296"),
                  sample_policy(4294967296u)},
        ParseCase{"SizeLargestUnsigned",
                  sample_object_with("installerBytes", "18446744073709551615"),
                  sample_policy(UINT64_MAX)},
        ParseCase{"EscapesDecoded", sample_object_with("target", R"("\u0041\u5de5\n\/")"),
                  [] {
                    BootstrapPolicy p = sample_policy();
                    p.target = "A\xE5\xB7\xA5\n/";
                    return p;
                  }()},
        ParseCase{"EscapedNulKept", sample_object_with("arch", R"("x\u0000y")"),
                  [] {
                    BootstrapPolicy p = sample_policy();
                    // The explicit length of 3 keeps the NUL inside the expected string; without
                    // it the text would end at "x".
                    p.arch = std::string("x\0y", 3);
                    return p;
                  }()},
        ParseCase{"Utf8Text", sample_object_with("target", "\"\xE5\xB7\xA5\xF0\x9F\x98\x80\""),
                  [] {
                    BootstrapPolicy p = sample_policy();
                    p.target = "\xE5\xB7\xA5\xF0\x9F\x98\x80";
                    return p;
                  }()},
        ParseCase{"EmptyStrings", sample_object_with("latestVersion", R"("")"),
                  [] {
                    BootstrapPolicy p = sample_policy();
                    p.latest_version = "";
                    return p;
                  }()},
        ParseCase{"SurroundingWhitespace", " \t\r\n" + kSampleObject + " \t\r\n", sample_policy()},
        ParseCase{"WhitespaceInside",
                  "{ \"currentVersion\" : \"a\" ,\n\"minSupportedVersion\":\"b\",\t"
                  "\"latestVersion\":\"c\",\"downloadUrl\":\"d\",\"updateSha256\":\"e\","
                  "\"installerBytes\":\r5,\"target\":\"f\",\"arch\":\"g\" }",
                  sample_policy()}),
    [](const auto& info) { return std::string(info.param.name); });

// Unknown top-level members are skipped whatever they hold: huge integers, doubles, containers
// nested 100000 deep, or objects with repeated keys or known key names inside. Key matching is
// case-sensitive, so "LatestVersion" is just another unknown member.
INSTANTIATE_TEST_SUITE_P(
    UnknownKeysSkipped,
    ParsePolicyTest,
    testing::Values(
        ParseCase{"String", sample_object_plus(R"("channel":"stable")"), sample_policy()},
        ParseCase{"EveryScalarType",
                  sample_object_plus(R"("n":null,"t":true,"f":false,"i":-7,"x":1.5e300,)"
                                     R"("u":99999999999999999999999)"),
                  sample_policy()},
        ParseCase{"NestedContainers",
                  sample_object_plus(R"("notes":{"zh":["a",{"b":[1,2,{}]}],"e":[]})"),
                  sample_policy()},
        // Values that are never read cannot be ambiguous to the assistant,
        // so repeated keys inside them are left alone.
        ParseCase{"DuplicateKeysInsideUnknownObject",
                  sample_object_plus(R"("extra":{"k":1,"k":2,"latestVersion":"z"})"),
                  sample_policy()},
        ParseCase{"KnownKeyNamesInsideUnknownValue",
                  sample_object_plus(R"("old":{"latestVersion":"z","installerBytes":-1})"),
                  sample_policy()},
        ParseCase{"UnknownKeyBeforeKnownOnes", "{\"x\":[[[]]]," + kSampleObject.substr(1),
                  sample_policy()},
        ParseCase{"CaseDiffersFromKnownKey", sample_object_plus(R"("LatestVersion":5)"),
                  sample_policy()},
        ParseCase{"DeepNesting", sample_object_plus("\"deep\":" + nested_arrays(100000)),
                  sample_policy()}),
    [](const auto& info) { return std::string(info.param.name); });

// The older array form, which a build with pinned keys refuses.
BootstrapPolicy sample_array_policy(std::optional<uint64_t> installer_bytes = 5) {
  // The array form reads into the same fields; only the array_form flag tells it apart from the
  // object form.
  BootstrapPolicy p = sample_policy(installer_bytes);
  p.array_form = true;
  return p;
}

// Eight values in field order, the sixth holding the size or null; whitespace around the array is
// allowed, as it is around an object.
INSTANTIATE_TEST_SUITE_P(
    Array,
    ParsePolicyTest,
    testing::Values(ParseCase{"EightValues", kSampleArray, sample_array_policy()},
                    ParseCase{"NullSize", R"(["a","b","c","d","e",null,"f","g"])",
                              sample_array_policy(std::nullopt)},
                    ParseCase{"SurroundingWhitespace", std::string("\n ") + kSampleArray + "\r\n",
                              sample_array_policy()}),
    [](const auto& info) { return std::string(info.param.name); });

// The cases below fill the signature fields in the order keyId, serial, expires and signature
// text, then a last flag that is true when any of the four had the wrong type. KeyIdAsArray shows
// that a well-typed serial is still kept next to a set flag.
BootstrapPolicy sample_policy_signed(PolicySignatureFields signature) {
  BootstrapPolicy p = sample_policy();
  p.signature = std::move(signature);
  return p;
}

// The signature's keys are read when they have their types; any other type
// only marks the signature malformed, so a build without pinned keys reads
// the policy exactly as before they existed.
INSTANTIATE_TEST_SUITE_P(
    Signature,
    ParsePolicyTest,
    testing::Values(
        ParseCase{"AllFour",
                  sample_object_plus(R"("keyId":"k-1","serial":1765000000,)"
                                     R"("expires":1767000000,"signature":"c2ln")"),
                  sample_policy_signed({"k-1", 1765000000u, 1767000000u, "c2ln", false})},
        ParseCase{"OnlySome", sample_object_plus(R"("keyId":"k")"),
                  sample_policy_signed({"k", std::nullopt, std::nullopt, std::nullopt, false})},
        ParseCase{
            "SerialAsText", sample_object_plus(R"("serial":"5")"),
            sample_policy_signed({std::nullopt, std::nullopt, std::nullopt, std::nullopt, true})},
        ParseCase{
            "NegativeExpiry", sample_object_plus(R"("expires":-1)"),
            sample_policy_signed({std::nullopt, std::nullopt, std::nullopt, std::nullopt, true})},
        ParseCase{
            "FractionalSerial", sample_object_plus(R"("serial":1.5)"),
            sample_policy_signed({std::nullopt, std::nullopt, std::nullopt, std::nullopt, true})},
        ParseCase{
            "NullSignature", sample_object_plus(R"("signature":null)"),
            sample_policy_signed({std::nullopt, std::nullopt, std::nullopt, std::nullopt, true})},
        ParseCase{
            "SignatureAsObject", sample_object_plus(R"("signature":{"r":[1],"s":"x"})"),
            sample_policy_signed({std::nullopt, std::nullopt, std::nullopt, std::nullopt, true})},
        ParseCase{"KeyIdAsArray", sample_object_plus(R"("keyId":["a","b"],"serial":7)"),
                  sample_policy_signed({std::nullopt, 7u, std::nullopt, std::nullopt, true})},
        // Inside another value they are nobody's signature.
        ParseCase{"InsideUnknownValue", sample_object_plus(R"("old":{"keyId":"k","serial":"x"})"),
                  sample_policy()}),
    [](const auto& info) { return std::string(info.param.name); });

// Mirrors are kept in document order. An empty array reads the same as no member at all, and eight
// entries are accepted. Repeated and empty entries pass through unchanged for validation to judge,
// and only a top-level "mirrors" with exactly that case counts.
INSTANTIATE_TEST_SUITE_P(
    Mirrors,
    ParsePolicyTest,
    testing::Values(
        ParseCase{"TwoInOrder", sample_object_plus(R"("mirrors":["m2","m1"])"),
                  sample_policy_with_mirrors({"m2", "m1"})},
        ParseCase{"EmptyMeansNone", sample_object_plus(R"("mirrors":[])"), sample_policy()},
        ParseCase{"EmptyWithWhitespace", sample_object_plus("\"mirrors\" : [ \r\n ]"),
                  sample_policy()},
        ParseCase{"FirstKey", R"({"mirrors":["m"],)" + kSampleObject.substr(1),
                  sample_policy_with_mirrors({"m"})},
        ParseCase{"AtTheLimit", sample_object_plus(mirrors_member(numbered_mirrors(8))),
                  sample_policy_with_mirrors(numbered_mirrors(8))},
        // The reader does not judge the addresses; validation does.
        ParseCase{"RepeatedEntriesKept", sample_object_plus(R"("mirrors":["m","m",""])"),
                  sample_policy_with_mirrors({"m", "m", ""})},
        ParseCase{"EscapesDecoded", sample_object_plus(R"("mirrors":["\u0041\/"])"),
                  sample_policy_with_mirrors({"A/"})},
        // Only the top-level key is the field.
        ParseCase{"NameInsideUnknownValue", sample_object_plus(R"("old":{"mirrors":[1,[2]]})"),
                  sample_policy()},
        ParseCase{"NameInCapitals", sample_object_plus(R"("Mirrors":5)"), sample_policy()}),
    [](const auto& info) { return std::string(info.param.name); });

// One document the reader must refuse.
struct RejectCase {
  const char* name;
  std::string body;
};

class RejectPolicyTest : public testing::TestWithParam<RejectCase> {};

// Every refusal must report exactly kFormatMessage, so the reader gives syntax errors and shape
// errors the same message.
TEST_P(RejectPolicyTest, IsAFormatError) {
  const Result<BootstrapPolicy> policy = parse_bootstrap_policy(GetParam().body);
  ASSERT_FALSE(policy.has_value());
  EXPECT_EQ(policy.error(), kFormatMessage);
}

// Whole-document refusals: an empty or non-container top level, an empty object or array,
// truncation, a trailing comma, single quotes, comments, and anything after the document, whether
// a second document, a NUL, a form feed or a no-break space. A byte order mark is refused at the
// start, and so is nesting 100000 deep that never closes.
INSTANTIATE_TEST_SUITE_P(
    Document,
    RejectPolicyTest,
    testing::Values(
        RejectCase{"Empty", ""},
        RejectCase{"WhitespaceOnly", " \r\n\t"},
        RejectCase{"EmptyObject", "{}"},
        RejectCase{"EmptyArray", "[]"},
        RejectCase{"TopLevelString", R"("a")"},
        RejectCase{"TopLevelNumber", "5"},
        RejectCase{"TopLevelNull", "null"},
        RejectCase{"Truncated", kSampleObject.substr(0, kSampleObject.size() - 1)},
        RejectCase{"TrailingComma", kSampleObject.substr(0, kSampleObject.size() - 1) + ",}"},
        RejectCase{"SingleQuotes", "{'currentVersion':'a'}"},
        RejectCase{"Comment", "/* policy */" + kSampleObject},
        RejectCase{"TrailingGarbage", kSampleObject + "x"},
        RejectCase{"SecondDocument", kSampleObject + kSampleObject},
        RejectCase{"SecondDocumentAfterSpace", kSampleObject + " {}"},
        RejectCase{"TrailingNul", kSampleObject + std::string(1, '\0')},
        RejectCase{"NulBeforeWhitespace", kSampleObject + std::string("\0 ", 2)},
        RejectCase{"NulInsideString", sample_object_with("arch", std::string("\"x\0\"", 4))},
        RejectCase{"NulBetweenMembers", std::string("{\"x\":1,\0", 8) + kSampleObject.substr(1)},
        RejectCase{"FormFeedAfter", kSampleObject + "\f"},
        RejectCase{"NoBreakSpaceAfter", kSampleObject + "\xC2\xA0"},
        // nlohmann would skip it; the service must not send one.
        RejectCase{"ByteOrderMark", "\xEF\xBB\xBF" + kSampleObject},
        RejectCase{"ByteOrderMarkArray", std::string("\xEF\xBB\xBF") + kSampleArray},
        RejectCase{"DeepUnclosed", sample_object_plus("\"deep\":" + std::string(100000, '['))},
        RejectCase{"DeepTopLevel", nested_arrays(100000)}),
    [](const auto& info) { return std::string(info.param.name); });

// Invalid UTF-8 is refused anywhere in the text, even in members the reader otherwise skips and
// outside strings; an escaped lone surrogate is refused too.
INSTANTIATE_TEST_SUITE_P(
    InvalidUtf8,
    RejectPolicyTest,
    testing::Values(RejectCase{"InKnownValue", sample_object_with("target", "\"w\xFFin\"")},
                    RejectCase{"InUnknownValue", sample_object_plus("\"x\":\"\xC0\xAF\"")},
                    RejectCase{"InUnknownKey", sample_object_plus("\"\xED\xA0\x80\":1")},
                    RejectCase{"Truncated", sample_object_with("arch", "\"\xE5\xB7\"")},
                    RejectCase{"AboveUnicode", sample_object_with("arch", "\"\xF4\x90\x80\x80\"")},
                    RejectCase{"OutsideStrings", kSampleObject + "\xE5\xB7\xA5"},
                    RejectCase{"LoneSurrogateEscape", sample_object_with("arch", R"("\ud800")")}),
    [](const auto& info) { return std::string(info.param.name); });

// Any repeated top-level key is refused, even when both copies hold the same value, when the first
// copy is null, or when the key is unknown or a signature member.
INSTANTIATE_TEST_SUITE_P(
    DuplicateKeys,
    RejectPolicyTest,
    testing::Values(
        RejectCase{"LatestVersionTwice", sample_object_plus(R"("latestVersion":"c")")},
        RejectCase{"LatestVersionTwiceDifferent", sample_object_plus(R"("latestVersion":"z")")},
        RejectCase{"SizeNullThenNumber",
                   plus(sample_object_with("installerBytes", "null"), R"("installerBytes":7)")},
        RejectCase{"SizeTwice", sample_object_plus(R"("installerBytes":5)")},
        RejectCase{"TargetTwice", sample_object_plus(R"("target":"windows")")},
        // Rejected like the known keys: a repeated key means different
        // things to different JSON readers.
        RejectCase{"UnknownKeyTwice", sample_object_plus(R"("extra":1,"extra":1)")},
        RejectCase{"SignatureTwice", sample_object_plus(R"("signature":"a","signature":"b")")},
        RejectCase{"SerialTwice", sample_object_plus(R"("serial":1,"serial":2)")}),
    [](const auto& info) { return std::string(info.param.name); });

// A size must be a plain non-negative integer literal that fits in 64 bits. Fractions (even 1.0),
// exponents, any sign (even -0), leading zeros, strings, booleans and containers are all refused.
// 18446744073709551616 is one above UINT64_MAX.
INSTANTIATE_TEST_SUITE_P(
    InstallerBytes,
    RejectPolicyTest,
    testing::Values(RejectCase{"Fraction", sample_object_with("installerBytes", "1.5")},
                    RejectCase{"WholeFraction", sample_object_with("installerBytes", "1.0")},
                    RejectCase{"Exponent", sample_object_with("installerBytes", "1e3")},
                    RejectCase{"UpperExponent", sample_object_with("installerBytes", "1E3")},
                    RejectCase{"Negative", sample_object_with("installerBytes", "-1")},
                    RejectCase{"NegativeZero", sample_object_with("installerBytes", "-0")},
                    RejectCase{"AboveSixtyFourBits",
                               sample_object_with("installerBytes", "18446744073709551616")},
                    RejectCase{"String", sample_object_with("installerBytes", R"("5")")},
                    RejectCase{"True", sample_object_with("installerBytes", "true")},
                    RejectCase{"Object", sample_object_with("installerBytes", "{}")},
                    RejectCase{"Array", sample_object_with("installerBytes", "[5]")},
                    RejectCase{"LeadingZero", sample_object_with("installerBytes", "05")},
                    RejectCase{"PlusSign", sample_object_with("installerBytes", "+5")}),
    [](const auto& info) { return std::string(info.param.name); });

// Not an array of strings, or too long: the document is malformed.
INSTANTIATE_TEST_SUITE_P(
    Mirrors,
    RejectPolicyTest,
    testing::Values(
        RejectCase{"String", sample_object_plus(R"("mirrors":"https://m.example.com")")},
        RejectCase{"Null", sample_object_plus(R"("mirrors":null)")},
        RejectCase{"Number", sample_object_plus(R"("mirrors":1)")},
        RejectCase{"False", sample_object_plus(R"("mirrors":false)")},
        RejectCase{"Object", sample_object_plus(R"("mirrors":{"a":"m"})")},
        RejectCase{"EmptyObject", sample_object_plus(R"("mirrors":{})")},
        RejectCase{"NumberEntry", sample_object_plus(R"("mirrors":[1])")},
        RejectCase{"NullEntry", sample_object_plus(R"("mirrors":[null])")},
        RejectCase{"TrueAfterString", sample_object_plus(R"("mirrors":["m",true])")},
        RejectCase{"NestedArray", sample_object_plus(R"("mirrors":[["m"]])")},
        RejectCase{"NestedEmptyArray", sample_object_plus(R"("mirrors":["m",[]])")},
        RejectCase{"ObjectEntry", sample_object_plus(R"("mirrors":[{"url":"m"}])")},
        RejectCase{"DeepEntry",
                   sample_object_plus(std::string("\"mirrors\":") + nested_arrays(100000))},
        RejectCase{"OneTooMany", sample_object_plus(mirrors_member(numbered_mirrors(9)))},
        RejectCase{"Thousands", sample_object_plus(mirrors_member(numbered_mirrors(5000)))},
        RejectCase{"Twice", sample_object_plus(R"("mirrors":[],"mirrors":[])")},
        RejectCase{"Unclosed",
                   kSampleObject.substr(0, kSampleObject.size() - 1) + R"(,"mirrors":["m"})"}),
    [](const auto& info) { return std::string(info.param.name); });

// The array form needs exactly eight values, with a number or null in the sixth place and strings
// everywhere else. A ninth value is refused even when it is an array of mirrors, and so is an
// object inside the array.
INSTANTIATE_TEST_SUITE_P(
    ArrayForm,
    RejectPolicyTest,
    testing::Values(RejectCase{"SevenValues", R"(["a","b","c","d","e",5,"f"])"},
                    RejectCase{"NineValues", R"(["a","b","c","d","e",5,"f","g","h"])"},
                    // The older form keeps its eight values; mirrors come
                    // only with the object form.
                    RejectCase{"MirrorsAsNinthValue", R"(["a","b","c","d","e",5,"f","g",["m"]])"},
                    RejectCase{"EmptyNinthArray", R"(["a","b","c","d","e",5,"f","g",[]])"},
                    RejectCase{"SizeLeftOut", R"(["a","b","c","d","e","f","g"])"},
                    RejectCase{"SizeAsString", R"(["a","b","c","d","e","5","f","g"])"},
                    RejectCase{"NegativeSize", R"(["a","b","c","d","e",-5,"f","g"])"},
                    RejectCase{"NullString", R"(["a","b","c","d","e",5,"f",null])"},
                    RejectCase{"NestedValue", R"(["a","b","c","d","e",5,"f",["g"]])"},
                    RejectCase{"ObjectInside",
                               R"([{"currentVersion":"a"},"b","c","d","e",5,"f","g"])"},
                    RejectCase{"TrailingGarbage", std::string(kSampleArray) + "]"}),
    [](const auto& info) { return std::string(info.param.name); });

// The seven members that must be present strings. installerBytes is left out because null and
// absence are both legal for it.
constexpr const char* kStringKeys[] = {"currentVersion",
                                       "minSupportedVersion",
                                       "latestVersion",
                                       "downloadUrl",
                                       "updateSha256",
                                       "target",
                                       "arch"};

class MissingKeyTest : public testing::TestWithParam<const char*> {};

// Dropping any one of the seven string members, and keeping the others, must fail with the format
// message.
TEST_P(MissingKeyTest, IsAFormatError) {
  const Result<BootstrapPolicy> policy =
      parse_bootstrap_policy(sample_object_with(GetParam(), std::nullopt));
  ASSERT_FALSE(policy.has_value());
  EXPECT_EQ(policy.error(), kFormatMessage);
}

INSTANTIATE_TEST_SUITE_P(RequiredKeys,
                         MissingKeyTest,
                         testing::ValuesIn(kStringKeys),
                         [](const auto& info) { return std::string(info.param); });

// A replacement JSON value: a name for the case title and the raw text placed into the document.
struct JsonValue {
  const char* name;
  const char* text;
};

// Combined with seven keys and six values, this gives 42 cases, each putting a non-string value
// into a string member.
class NonStringFieldTest : public testing::TestWithParam<std::tuple<const char*, JsonValue>> {};

TEST_P(NonStringFieldTest, IsAFormatError) {
  const auto& [key, value] = GetParam();
  const Result<BootstrapPolicy> policy =
      parse_bootstrap_policy(sample_object_with(key, value.text));
  ASSERT_FALSE(policy.has_value());
  EXPECT_EQ(policy.error(), kFormatMessage);
}

INSTANTIATE_TEST_SUITE_P(StringKeys,
                         NonStringFieldTest,
                         testing::Combine(testing::ValuesIn(kStringKeys),
                                          testing::Values(JsonValue{"Null", "null"},
                                                          JsonValue{"Number", "1"},
                                                          JsonValue{"Float", "1.5"},
                                                          JsonValue{"False", "false"},
                                                          JsonValue{"Object", R"({"s":"a"})"},
                                                          JsonValue{"Array", R"(["a"])"})),
                         [](const auto& info) {
                           // Case names join key and value, for example "target_Null", so every
                           // combination has a distinct gtest name.
                           return std::string(std::get<0>(info.param)) + "_" +
                                  std::get<1>(info.param).name;
                         });

// ---------------------------------------------------------------------------
// Validation.

constexpr char kDigest[] = "0123456789abcdefABCDEF0123456789abcdef0123456789abcdef0123456789";
// kDigest with every lower-case hex letter made upper-case; accepted releases report the digest in
// this upper-case form whatever case the policy used.
constexpr char kDigestUpper[] = "0123456789ABCDEFABCDEF0123456789ABCDEF0123456789ABCDEF0123456789";
// The primary address on dl.example.com. Its file name carries version 1.2.3, which matches
// valid_policy's latestVersion, so the address-to-version rule passes.
constexpr char kUrl[] =
    "https://dl.example.com/v1/downloads/VelmoQen%E5%B7%A5%E4%BD%9C%E5%8F%B0-Setup-v1.2.3.exe";

// The installer of `version` on `host`.
std::string installer_url_on(std::string_view host, std::string_view version = "1.2.3") {
  std::string url = "https://";
  url += host;
  url += "/v1/downloads/VelmoQen%E5%B7%A5%E4%BD%9C%E5%8F%B0-Setup-v";
  url += version;
  url += ".exe";
  return url;
}

// `count` valid mirrors on hosts m0.example.net, m1.example.net, ...
std::vector<std::string> valid_mirrors(size_t count) {
  // Each mirror gets its own host, so the repeated-host rule never fires; a count of 9 is one past
  // the mirror limit used below.
  std::vector<std::string> mirrors;
  for (size_t i = 0; i < count; ++i) {
    std::string host = "m";
    host += std::to_string(i);
    host += ".example.net";
    mirrors.push_back(installer_url_on(host));
  }
  return mirrors;
}

// A policy every rule accepts, with no size so that any call of the probe
// shows up.
BootstrapPolicy valid_policy() {
  // Exact target, current version and arch values, a minimum of 1.0.0 below the latest of 1.2.3, a
  // valid digest and an HTTPS address for 1.2.3.
  return BootstrapPolicy{.current_version = "0.0.0",
                         .min_supported_version = "1.0.0",
                         .latest_version = "1.2.3",
                         .download_url = kUrl,
                         .update_sha256 = kDigest,
                         .installer_bytes = std::nullopt,
                         .target = "windows",
                         .arch = "x86_64"};
}

// Answers every probe with one fixed result and records the addresses asked.
class FakeProbe {
 public:
  // Each call of the callback records the address and returns a copy of the one fixed answer,
  // whether a size or an error.
  explicit FakeProbe(Result<uint64_t> answer) : answer_(std::move(answer)) {}

  InstallerSizeProbe callback() {
    // The lambda captures this, so the FakeProbe must outlive every call of the function it hands
    // out; each test here keeps it on the stack for the whole check.
    return [this](const std::string& url) {
      urls_.push_back(url);
      return answer_;
    };
  }
  const std::vector<std::string>& urls() const { return urls_; }

 private:
  Result<uint64_t> answer_;
  std::vector<std::string> urls_;
};

using Mutation = void (*)(BootstrapPolicy&);

struct RuleCase {
  const char* name;
  Mutation mutate;
  const char* message;
};

class PolicyRuleTest : public testing::TestWithParam<RuleCase> {};

// The probe would answer a valid 1234, so any failure here comes from a policy rule and not from
// the probe.
TEST_P(PolicyRuleTest, FailsWithTheFirstBrokenRule) {
  BootstrapPolicy policy = valid_policy();
  GetParam().mutate(policy);
  FakeProbe probe(uint64_t{1234});
  const Result<VerifiedRelease> release = validate_bootstrap_policy(policy, probe.callback());
  ASSERT_FALSE(release.has_value());
  EXPECT_EQ(release.error(), GetParam().message);
  // A failed rule ends the check before any request is made, and a size in
  // the policy is never probed.
  EXPECT_TRUE(probe.urls().empty());
}

// Current version "0.0.0", target "windows" and arch "x86_64" must match exactly. There is no case
// folding and no trimming, and a trailing NUL is not ignored; each mismatch gives kTargetMessage.
INSTANTIATE_TEST_SUITE_P(
    Target,
    PolicyRuleTest,
    testing::Values(
        RuleCase{"CurrentVersionOther", [](BootstrapPolicy& p) { p.current_version = "0.0.1"; },
                 kTargetMessage},
        RuleCase{"CurrentVersionEmpty", [](BootstrapPolicy& p) { p.current_version = ""; },
                 kTargetMessage},
        RuleCase{"CurrentVersionPadded", [](BootstrapPolicy& p) { p.current_version = "0.0.0 "; },
                 kTargetMessage},
        RuleCase{"TargetCapitalised", [](BootstrapPolicy& p) { p.target = "Windows"; },
                 kTargetMessage},
        RuleCase{"TargetOther", [](BootstrapPolicy& p) { p.target = "linux"; }, kTargetMessage},
        RuleCase{"TargetWithNul",
                 [](BootstrapPolicy& p) { p.target = std::string("windows\0", 8); },
                 kTargetMessage},
        RuleCase{"ArchX64", [](BootstrapPolicy& p) { p.arch = "x64"; }, kTargetMessage},
        RuleCase{"ArchUpperCase", [](BootstrapPolicy& p) { p.arch = "X86_64"; }, kTargetMessage},
        RuleCase{"ArchArm", [](BootstrapPolicy& p) { p.arch = "aarch64"; }, kTargetMessage}),
    [](const auto& info) { return std::string(info.param.name); });

// Versions are three dot-separated numbers with no suffix and no leading zero, and they are
// compared number by number. As text, "1.10.0" sorts before "1.9.0", but numerically it is higher,
// so the minimum is above the latest.
INSTANTIATE_TEST_SUITE_P(
    Versions,
    PolicyRuleTest,
    testing::Values(
        RuleCase{"LatestInvalid", [](BootstrapPolicy& p) { p.latest_version = "1.2"; },
                 kVersionMessage},
        RuleCase{"LatestWithSuffix", [](BootstrapPolicy& p) { p.latest_version = "1.2.3-rc1"; },
                 kVersionMessage},
        RuleCase{"MinSupportedInvalid",
                 [](BootstrapPolicy& p) { p.min_supported_version = "01.0.0"; }, kVersionMessage},
        RuleCase{"MinSupportedEmpty", [](BootstrapPolicy& p) { p.min_supported_version = ""; },
                 kVersionMessage},
        RuleCase{"MinAboveLatest", [](BootstrapPolicy& p) { p.min_supported_version = "1.2.4"; },
                 kVersionOrderMessage},
        RuleCase{"MinAboveLatestNumerically",
                 [](BootstrapPolicy& p) {
                   p.min_supported_version = "1.10.0";
                   p.latest_version = "1.9.0";
                 },
                 kVersionOrderMessage}),
    [](const auto& info) { return std::string(info.param.name); });

// The digest must be exactly 64 ASCII hex digits, in either case. Wrong length, a non-hex letter,
// a space or a "0x" prefix fails. A full-width digit that keeps the byte count at 64 also fails,
// so the check goes character by character and not by length alone.
INSTANTIATE_TEST_SUITE_P(
    Digest,
    PolicyRuleTest,
    testing::Values(
        RuleCase{"Empty", [](BootstrapPolicy& p) { p.update_sha256 = ""; }, kDigestMessage},
        RuleCase{"TooShort", [](BootstrapPolicy& p) { p.update_sha256.pop_back(); },
                 kDigestMessage},
        RuleCase{"TooLong", [](BootstrapPolicy& p) { p.update_sha256 += "0"; }, kDigestMessage},
        RuleCase{"NonHexLetter", [](BootstrapPolicy& p) { p.update_sha256[10] = 'g'; },
                 kDigestMessage},
        RuleCase{"UpperNonHexLetter", [](BootstrapPolicy& p) { p.update_sha256[0] = 'G'; },
                 kDigestMessage},
        RuleCase{"Space", [](BootstrapPolicy& p) { p.update_sha256[63] = ' '; }, kDigestMessage},
        RuleCase{"Prefixed",
                 [](BootstrapPolicy& p) { p.update_sha256 = "0x" + p.update_sha256.substr(2); },
                 kDigestMessage},
        RuleCase{"FullWidthDigitSameByteCount",
                 [](BootstrapPolicy& p) { p.update_sha256.replace(0, 3, "\xEF\xBC\x90"); },
                 kDigestMessage}),
    [](const auto& info) { return std::string(info.param.name); });

// An http scheme or a query string breaks the HTTPS rule, a file name for another version breaks
// the match with latestVersion, a trailing space is a format error, and a scheme that is neither
// http nor https has its own message.
INSTANTIATE_TEST_SUITE_P(
    Url,
    PolicyRuleTest,
    testing::Values(
        RuleCase{"Http", [](BootstrapPolicy& p) { p.download_url.replace(0, 5, "http"); },
                 kHttpsMessage},
        RuleCase{"Query", [](BootstrapPolicy& p) { p.download_url += "?x=1"; }, kHttpsMessage},
        RuleCase{"OtherVersion", [](BootstrapPolicy& p) { p.latest_version = "1.2.4"; },
                 kMismatchMessage},
        RuleCase{"Space", [](BootstrapPolicy& p) { p.download_url += " "; }, kUrlFormatMessage},
        RuleCase{"OtherScheme", [](BootstrapPolicy& p) { p.download_url.replace(0, 5, "ftp"); },
                 kSchemeMessage}),
    [](const auto& info) { return std::string(info.param.name); });

// Valid sizes run from 1 to 4294967295; 0 and anything from 4294967296 up are refused without a
// probe.
INSTANTIATE_TEST_SUITE_P(
    Size,
    PolicyRuleTest,
    testing::Values(
        RuleCase{"Zero", [](BootstrapPolicy& p) { p.installer_bytes = 0; }, kSizeMessage},
        RuleCase{"AboveFourGiB", [](BootstrapPolicy& p) { p.installer_bytes = 4294967296u; },
                 kSizeMessage},
        RuleCase{"LargestUnsigned", [](BootstrapPolicy& p) { p.installer_bytes = UINT64_MAX; },
                 kSizeMessage}),
    [](const auto& info) { return std::string(info.param.name); });

// Every mirror follows the rule of downloadUrl and gets its messages; the
// list itself (count, hosts named twice) is a format error.
INSTANTIATE_TEST_SUITE_P(
    Mirrors,
    PolicyRuleTest,
    testing::Values(
        RuleCase{"Http",
                 [](BootstrapPolicy& p) {
                   // An http mirror fails with the same message as an http primary. In the cases
                   // that follow, a port other than 443, a user part before the host, or a query
                   // string also fails with kHttpsMessage.
                   p.mirrors = {
                       "http://m.example.net/v1/downloads/"
                       "VelmoQen%E5%B7%A5%E4%BD%9C%E5%8F%B0-Setup-v1.2.3.exe"};
                 },
                 kHttpsMessage},
        RuleCase{"OtherPort",
                 [](BootstrapPolicy& p) { p.mirrors = {installer_url_on("m.example.net:8443")}; },
                 kHttpsMessage},
        RuleCase{"UserBeforeHost",
                 [](BootstrapPolicy& p) { p.mirrors = {installer_url_on("u@m.example.net")}; },
                 kHttpsMessage},
        RuleCase{"Query",
                 [](BootstrapPolicy& p) { p.mirrors = {installer_url_on("m.example.net") + "?a"}; },
                 kHttpsMessage},
        RuleCase{"OtherPath",
                 [](BootstrapPolicy& p) {
                   // The path must be exactly the primary's path; an extra "/mirror" prefix counts
                   // as a mismatch with the latest version.
                   p.mirrors = {
                       "https://m.example.net/mirror/v1/downloads/"
                       "VelmoQen%E5%B7%A5%E4%BD%9C%E5%8F%B0-Setup-v1.2.3.exe"};
                 },
                 kMismatchMessage},
        RuleCase{
            "OtherVersion",
            [](BootstrapPolicy& p) { p.mirrors = {installer_url_on("m.example.net", "1.2.2")}; },
            kMismatchMessage},
        RuleCase{"OtherFileName",
                 [](BootstrapPolicy& p) {
                   // The file name must be the same file as the primary's, not just any installer
                   // for version 1.2.3.
                   p.mirrors = {"https://m.example.net/v1/downloads/VelmoQen-Setup-v1.2.3.exe"};
                 },
                 kMismatchMessage},
        RuleCase{"LowerCaseEscapes",
                 [](BootstrapPolicy& p) {
                   // Escapes are compared as written: lower-case percent escapes are a mismatch
                   // even though they stand for the same bytes.
                   p.mirrors = {
                       "https://m.example.net/v1/downloads/"
                       "VelmoQen%e5%b7%a5%e4%bd%9c%e5%8f%b0-Setup-v1.2.3.exe"};
                 },
                 kMismatchMessage},
        RuleCase{"NoPath", [](BootstrapPolicy& p) { p.mirrors = {"https://m.example.net"}; },
                 kMismatchMessage},
        RuleCase{"Space",
                 [](BootstrapPolicy& p) { p.mirrors = {installer_url_on("m.example.net") + " "}; },
                 kUrlFormatMessage},
        RuleCase{"Backslash",
                 [](BootstrapPolicy& p) { p.mirrors = {installer_url_on("m\\example.net")}; },
                 kUrlFormatMessage},
        RuleCase{"OtherScheme",
                 [](BootstrapPolicy& p) { p.mirrors = {"ftp://m.example.net/x.exe"}; },
                 kSchemeMessage},
        RuleCase{"Empty", [](BootstrapPolicy& p) { p.mirrors = {""}; }, kSchemeMessage},
        RuleCase{"BadPort",
                 [](BootstrapPolicy& p) { p.mirrors = {installer_url_on("m.example.net:x")}; },
                 kPortMessage},
        RuleCase{"NoHost", [](BootstrapPolicy& p) { p.mirrors = {installer_url_on("")}; },
                 kHostMessage},
        RuleCase{"SecondOneBad",
                 [](BootstrapPolicy& p) {
                   // The first mirror is valid and the second has port 444, and the check still
                   // fails, so every entry is checked and not only the first.
                   p.mirrors = {installer_url_on("m.example.net"),
                                installer_url_on("n.example.net:444")};
                 },
                 kHttpsMessage},
        RuleCase{"SameAsPrimary", [](BootstrapPolicy& p) { p.mirrors = {kUrl}; }, kFormatMessage},
        RuleCase{"PrimaryHostInCapitals",
                 [](BootstrapPolicy& p) { p.mirrors = {installer_url_on("DL.Example.COM")}; },
                 kFormatMessage},
        RuleCase{"PrimaryHostWithPort443",
                 [](BootstrapPolicy& p) { p.mirrors = {installer_url_on("dl.example.com:443")}; },
                 kFormatMessage},
        RuleCase{"Repeated",
                 [](BootstrapPolicy& p) {
                   // A host repeated among the mirrors, or one that repeats the primary's host, is
                   // a format error and not a URL-rule error. The cases before this one show that
                   // host case is ignored and that ":443" names the same host as no port.
                   p.mirrors = {installer_url_on("m.example.net"),
                                installer_url_on("n.example.net"),
                                installer_url_on("m.example.net")};
                 },
                 kFormatMessage},
        RuleCase{"RepeatedHostInOtherCase",
                 [](BootstrapPolicy& p) {
                   // "M.EXAMPLE.NET:+443" counts as the same host as m.example.net, so a "+443"
                   // port is taken as 443 and the letters are compared without case.
                   p.mirrors = {installer_url_on("m.example.net"),
                                installer_url_on("M.EXAMPLE.NET:+443")};
                 },
                 kFormatMessage},
        // The reader stops at the limit; a policy built in code meets it
        // here.
        RuleCase{"OneTooMany", [](BootstrapPolicy& p) { p.mirrors = valid_mirrors(9); },
                 kFormatMessage}),
    [](const auto& info) { return std::string(info.param.name); });

// Policies broken in several ways: the earliest rule speaks.
INSTANTIATE_TEST_SUITE_P(Order,
                         PolicyRuleTest,
                         testing::Values(RuleCase{"TargetBeforeDigest",
                                                  [](BootstrapPolicy& p) {
                                                    // Where several rules break at once, they are
                                                    // checked in this order: target, version validity,
                                                    // version order, digest, download address, mirrors,
                                                    // size.
                                                    p.target = "Windows";
                                                    p.update_sha256 = "bad";
                                                  },
                                                  kTargetMessage},
                                         RuleCase{"TargetBeforeVersions",
                                                  [](BootstrapPolicy& p) {
                                                    p.arch = "x64";
                                                    p.latest_version = "bad";
                                                  },
                                                  kTargetMessage},
                                         RuleCase{"VersionsBeforeDigest",
                                                  [](BootstrapPolicy& p) {
                                                    p.min_supported_version = "1";
                                                    p.update_sha256 = "";
                                                  },
                                                  kVersionMessage},
                                         RuleCase{"InvalidLatestBeforeOrder",
                                                  [](BootstrapPolicy& p) {
                                                    // Here latest is invalid and the minimum is above
                                                    // it; validity is checked before order, so
                                                    // kVersionMessage is reported.
                                                    p.latest_version = "2";
                                                    p.min_supported_version = "9.9.9";
                                                  },
                                                  kVersionMessage},
                                         RuleCase{"InvalidMinBeforeOrder",
                                                  [](BootstrapPolicy& p) {
                                                    p.latest_version = "0.0.1";
                                                    p.min_supported_version = "9.9";
                                                  },
                                                  kVersionMessage},
                                         RuleCase{"OrderBeforeDigest",
                                                  [](BootstrapPolicy& p) {
                                                    p.min_supported_version = "2.0.0";
                                                    p.update_sha256 = "";
                                                  },
                                                  kVersionOrderMessage},
                                         RuleCase{"DigestBeforeUrl",
                                                  [](BootstrapPolicy& p) {
                                                    p.update_sha256 = "";
                                                    p.download_url = "ftp://x";
                                                  },
                                                  kDigestMessage},
                                         RuleCase{"UrlBeforeSize",
                                                  [](BootstrapPolicy& p) {
                                                    p.download_url += "#x";
                                                    p.installer_bytes = 0;
                                                  },
                                                  kHttpsMessage},
                                         RuleCase{"UrlBeforeMirrors",
                                                  [](BootstrapPolicy& p) {
                                                    p.download_url += "?x";
                                                    p.mirrors = {"ftp://x"};
                                                  },
                                                  kHttpsMessage},
                                         RuleCase{"DigestBeforeMirrors",
                                                  [](BootstrapPolicy& p) {
                                                    p.update_sha256 = "";
                                                    p.mirrors = {"ftp://x"};
                                                  },
                                                  kDigestMessage},
                                         RuleCase{"MirrorsBeforeSize",
                                                  [](BootstrapPolicy& p) {
                                                    p.mirrors = {"ftp://x"};
                                                    p.installer_bytes = 0;
                                                  },
                                                  kSchemeMessage},
                                         RuleCase{"EverythingWrong",
                                                  [](BootstrapPolicy& p) {
                                                    // Every field is replaced with nonsense and the size
                                                    // is 0; the target rule is still the one reported.
                                                    p = BootstrapPolicy{"1", "2", "3", "4",
                                                                        "5", 0,   "6", "7"};
                                                  },
                                                  kTargetMessage}),
                         [](const auto& info) { return std::string(info.param.name); });

// One accepted policy and the size the release must carry.
struct AcceptCase {
  const char* name;
  Mutation mutate;
  uint64_t expected_bytes;
};

class PolicyAcceptTest : public testing::TestWithParam<AcceptCase> {};

// The release repeats the latest version and primary address, gives the digest in upper case, and
// passes the mirrors through unchanged.
TEST_P(PolicyAcceptTest, GivesTheRelease) {
  BootstrapPolicy policy = valid_policy();
  GetParam().mutate(policy);
  FakeProbe probe(uint64_t{777});
  const Result<VerifiedRelease> release = validate_bootstrap_policy(policy, probe.callback());
  ASSERT_TRUE(release.has_value()) << release.error();
  EXPECT_EQ(release->latest_version, policy.latest_version);
  EXPECT_EQ(release->download_url, policy.download_url);
  EXPECT_EQ(release->sha256, kDigestUpper);
  EXPECT_EQ(release->installer_bytes, GetParam().expected_bytes);
  EXPECT_EQ(release->mirrors, policy.mirrors);
  // Only a policy without a size is probed, once, with its own address
  // (never a mirror's).
  if (policy.installer_bytes) {
    EXPECT_TRUE(probe.urls().empty());
  } else {
    EXPECT_EQ(probe.urls(), std::vector<std::string>{kUrl});
  }
}

// Sizes of 1 and 4294967295 are accepted, a minimum equal to the latest or 0.0.0 is fine, and a
// digest already in upper case stays as it is. A mirror with an explicit 443 or on a subdomain of
// the primary's host counts as a distinct mirror.
INSTANTIATE_TEST_SUITE_P(
    Table,
    PolicyAcceptTest,
    testing::Values(
        AcceptCase{"SizeProbed", [](BootstrapPolicy&) {}, 777},
        AcceptCase{"SizeGiven", [](BootstrapPolicy& p) { p.installer_bytes = 1234; }, 1234},
        AcceptCase{"SmallestSize", [](BootstrapPolicy& p) { p.installer_bytes = 1; }, 1},
        AcceptCase{"LargestSize", [](BootstrapPolicy& p) { p.installer_bytes = 4294967295u; },
                   4294967295u},
        AcceptCase{"MinEqualsLatest", [](BootstrapPolicy& p) { p.min_supported_version = "1.2.3"; },
                   777},
        AcceptCase{"MinZero", [](BootstrapPolicy& p) { p.min_supported_version = "0.0.0"; }, 777},
        AcceptCase{"DigestAlreadyUpper", [](BootstrapPolicy& p) { p.update_sha256 = kDigestUpper; },
                   777},
        AcceptCase{"OneMirror", [](BootstrapPolicy& p) { p.mirrors = valid_mirrors(1); }, 777},
        AcceptCase{"MirrorsAtTheLimit",
                   [](BootstrapPolicy& p) {
                     p.mirrors = valid_mirrors(8);
                     p.installer_bytes = 1234;
                   },
                   1234},
        AcceptCase{"MirrorWithPort443",
                   [](BootstrapPolicy& p) { p.mirrors = {installer_url_on("m.example.net:443")}; },
                   777},
        AcceptCase{"MirrorOnSubdomainOfPrimary",
                   [](BootstrapPolicy& p) { p.mirrors = {installer_url_on("eu.dl.example.com")}; },
                   777}),
    [](const auto& info) { return std::string(info.param.name); });

// The probe's answer and the outcome validation must reach from it.
struct ProbeCase {
  const char* name;
  Result<uint64_t> answer;
  Result<uint64_t> expected;
};

class SizeProbeTest : public testing::TestWithParam<ProbeCase> {};

// With no size in the policy, the primary address is probed exactly once. A probed size goes
// through the same 1 to 4294967295 range as a given one. A probe failure has a fixed lead-in put
// before its message, so an empty error leaves only the lead-in.
TEST_P(SizeProbeTest, DecidesTheSize) {
  FakeProbe probe(GetParam().answer);
  const Result<VerifiedRelease> release =
      validate_bootstrap_policy(valid_policy(), probe.callback());
  EXPECT_EQ(probe.urls(), std::vector<std::string>{kUrl});
  const Result<uint64_t>& expected = GetParam().expected;
  if (expected.has_value()) {
    ASSERT_TRUE(release.has_value()) << release.error();
    EXPECT_EQ(release->installer_bytes, *expected);
  } else {
    ASSERT_FALSE(release.has_value()) << release->installer_bytes;
    EXPECT_EQ(release.error(), expected.error());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table,
    SizeProbeTest,
    testing::Values(ProbeCase{"Smallest", uint64_t{1}, uint64_t{1}},
                    ProbeCase{"Largest", uint64_t{4294967295u}, uint64_t{4294967295u}},
                    ProbeCase{"Zero", uint64_t{0}, fail(kSizeMessage)},
                    ProbeCase{"AboveFourGiB", uint64_t{4294967296u}, fail(kSizeMessage)},
                    ProbeCase{"Failure", fail("安装包服务器返回 HTTP 404。"),
                              fail("读取正式安装包大小失败：安装包服务器返回 HTTP 404。")},
                    ProbeCase{"EmptyFailure", fail(""), fail("读取正式安装包大小失败：")}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs both stages on one document. The unknown "notes" member is skipped, the given size of 4096
// means no probe is made, and the four-field release expects no mirrors.
TEST(PolicyDocumentTest, ParsedBodyValidatesIntoTheRelease) {
  const std::string body =
      std::string(R"({"currentVersion":"0.0.0","minSupportedVersion":"1.0.0",)") +
      R"("latestVersion":"1.2.3","downloadUrl":")" + kUrl + R"(",)" + R"("updateSha256":")" +
      kDigest + R"(","installerBytes":4096,)" +
      R"("target":"windows","arch":"x86_64","notes":{"zh":"修复"}})";
  const Result<BootstrapPolicy> policy = parse_bootstrap_policy(body);
  ASSERT_TRUE(policy.has_value()) << policy.error();
  FakeProbe probe(uint64_t{1});
  const Result<VerifiedRelease> release = validate_bootstrap_policy(*policy, probe.callback());
  ASSERT_TRUE(release.has_value()) << release.error();
  EXPECT_EQ(*release, (VerifiedRelease{"1.2.3", kUrl, kDigestUpper, 4096}));
  EXPECT_TRUE(probe.urls().empty());
}

// Mirrors appear first in the text and list b before a; the release keeps that document order, and
// the probe is still asked only for the primary address.
TEST(PolicyDocumentTest, MirrorsReachTheReleaseInDocumentOrder) {
  const std::string second = installer_url_on("b.example.net");
  const std::string first = installer_url_on("a.example.net");
  const std::string body =
      std::string(R"({"mirrors":[")") + second + R"(",")" + first + R"("],)" +
      R"("currentVersion":"0.0.0","minSupportedVersion":"1.0.0","latestVersion":"1.2.3",)" +
      R"("downloadUrl":")" + kUrl + R"(","updateSha256":")" + kDigest + R"(",)" +
      R"("target":"windows","arch":"x86_64"})";
  const Result<BootstrapPolicy> policy = parse_bootstrap_policy(body);
  ASSERT_TRUE(policy.has_value()) << policy.error();
  FakeProbe probe(uint64_t{4096});
  const Result<VerifiedRelease> release = validate_bootstrap_policy(*policy, probe.callback());
  ASSERT_TRUE(release.has_value()) << release.error();
  const VerifiedRelease expected{.latest_version = "1.2.3",
                                 .download_url = kUrl,
                                 .sha256 = kDigestUpper,
                                 .installer_bytes = 4096,
                                 .mirrors = {second, first}};
  EXPECT_EQ(*release, expected);
  EXPECT_EQ(probe.urls(), std::vector<std::string>{kUrl});
}

// Release equality includes the mirrors: a release with mirrors differs from one without, and
// swapping two mirrors makes releases unequal.
TEST(PolicyDocumentTest, ReleasesWithOtherMirrorsDiffer) {
  const VerifiedRelease none{"1.2.3", kUrl, kDigestUpper, 4096};
  VerifiedRelease one = none;
  one.mirrors = valid_mirrors(1);
  VerifiedRelease two = none;
  two.mirrors = valid_mirrors(2);
  VerifiedRelease swapped = two;
  std::swap(swapped.mirrors[0], swapped.mirrors[1]);
  EXPECT_NE(none, one);
  // The order is the policy's preference, so it is part of the release.
  EXPECT_NE(two, swapped);
  EXPECT_EQ(one, (VerifiedRelease{"1.2.3", kUrl, kDigestUpper, 4096, valid_mirrors(1)}));
}

}  // namespace
}  // namespace velmo
