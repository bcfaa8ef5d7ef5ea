/*
 * Table-driven tests for read_verified_bundle. Each LayoutCase edits a default BundleRecipe, lets
 * the builder produce the file, and then optionally patches bytes in place. The test expects
 * either acceptance, with the builder's manifest and offsets, or refusal with an exact error text.
 * A text ending in '*' is matched only as a prefix. Separate tests cover the manifest length
 * limits of 1 and 65536 bytes, short reads in read_exact_at, and reading with no target version.
 */
#include "bundle/bundle_reader.h"

#include <gtest/gtest.h>

#include <functional>

#include "bundle_builder.h"

namespace velmo {
namespace {

using test::BuiltBundle;
using test::BundleRecipe;
using test::Bytes;

// Shared refusal texts, compared by exact equality. kNoBundle is expected when the padding after
// the header is too long or not zero.
constexpr char kNoBundle[] = "安装包不包含固定助手更新清单；请使用完整安装方式升级一次。";
constexpr char kBadHeader[] = "安装包中的固定助手更新清单无效。";
constexpr char kTarget[] = "安装包中的固定助手更新清单与目标版本不一致。";
constexpr char kFormat[] = "安装包中的固定助手更新清单格式无效。";
constexpr char kSignatureRange[] = "更新数据包签名范围无效。";

// One row of the table. `name` becomes the gtest parameter name, so it must be unique and use only
// letters and digits.
struct LayoutCase {
  const char* name;
  std::function<void(BundleRecipe&)> edit;
  // After building: damage no recipe field describes (bytes patched in place).
  std::function<void(BuiltBundle&)> patch;
  // Empty: the bundle verifies.
  std::string message;
};

// Leaves the built file unchanged, for cases where the recipe alone describes the damage.
void no_patch(BuiltBundle&) {}

// A manifest whose payload ranges are computed from where the recipe puts the
// main program and the helper.
std::function<void(BundleRecipe&)> edit_manifest(std::function<void(BundleManifest&)> change) {
  // Takes the main program offset from a fresh PE image built from the same recipe, as
  // build_bundle does. The changed manifest therefore starts from ranges that fit the real layout.
  // Storing it as manifest_override makes it both the bytes written and the manifest expected
  // back.
  return [change](BundleRecipe& recipe) {
    const uint64_t main_offset = test::make_pe_image(recipe.pe).size();
    BundleManifest manifest = test::default_manifest(recipe, main_offset);
    change(manifest);
    recipe.manifest_override = manifest;
  };
}

// Serializes the default manifest and inserts `extra` at index 1, right after the first character,
// so `extra` must end with a comma. A repeated "version" key built this way gives a duplicate key.
std::string manifest_json(const BundleRecipe& recipe, const std::string& extra) {
  const BundleManifest m = test::default_manifest(recipe, test::make_pe_image(recipe.pe).size());
  std::string json = serialize_bundle_manifest(m);
  json.insert(1, extra);
  return json;
}

// Built once and held in a static, so the vector outlives the parameter generator that refers to
// its elements.
const std::vector<LayoutCase>& layout_cases() {
  static const std::vector<LayoutCase> cases = {
      {"Unsigned", [](BundleRecipe&) {}, no_patch, ""},
      {"UnsignedWithPadding", [](BundleRecipe& s) { s.pad = 5; }, no_patch, ""},
      {"SignedPadZero", [](BundleRecipe& s) { s.certificate_bytes = 200; }, no_patch, ""},
      {"SignedPadThree",
       [](BundleRecipe& s) {
         // The largest certificate table here, with a small pad between the header and the table.
         s.certificate_bytes = 200;
         s.pad = 3;
       },
       no_patch, ""},
      {"SignedPadSeven",
       [](BundleRecipe& s) {
         // Seven pad bytes is the most accepted; the next case shows eight is refused.
         s.certificate_bytes = 8;
         s.pad = 7;
       },
       no_patch, ""},
      {"PadEightIsTooFar", [](BundleRecipe& s) { s.pad = 8; }, no_patch, kNoBundle},
      {"NonZeroPadByte",
       [](BundleRecipe& s) {
         // The pad is short enough, but its byte is 1 instead of 0, so the header is not found.
         s.certificate_bytes = 200;
         s.pad = 3;
         s.pad_byte = std::byte{1};
       },
       no_patch, kNoBundle},
      {"LengthZero", [](BundleRecipe& s) { s.header_length = 0; }, no_patch, kBadHeader},
      {"LengthAboveLimit", [](BundleRecipe& s) { s.header_length = 65537; }, no_patch, kBadHeader},
      {"LengthBeyondStartOfFile", [](BundleRecipe& s) { s.header_length = 60000; }, no_patch,
       kBadHeader},
      {"FormatVersionTwo", [](BundleRecipe& s) { s.format_version = 2; }, no_patch, kBadHeader},
      {"ReservedSet", [](BundleRecipe& s) { s.reserved = 1; }, no_patch, kBadHeader},
      {"ManifestDigestWrong", [](BundleRecipe& s) { s.corrupt_manifest_digest = true; }, no_patch,
       "安装包中的固定助手更新清单校验失败。"},
      {"UnknownKeyAccepted",
       [](BundleRecipe& s) { s.manifest_text = manifest_json(s, R"("builtBy":{"a":[1]},)"); },
       no_patch, ""},
      {"DuplicateKey",
       [](BundleRecipe& s) { s.manifest_text = manifest_json(s, R"("version":"1.10.0",)"); },
       no_patch, kFormat},
      {"NotJson", [](BundleRecipe& s) { s.manifest_text = "{\"schemaVersion\":1"; }, no_patch,
       kFormat},
      {"SchemaVersionTwo", [](BundleRecipe& s) { s.schema_version = 2; }, no_patch, kTarget},
      {"WrongVersion", [](BundleRecipe& s) { s.version = "1.9.0"; }, no_patch, kTarget},
      {"VersionNotNormalised", [](BundleRecipe& s) { s.version = "01.10.0"; }, no_patch, kTarget},
      {"WrongProduct", [](BundleRecipe& s) { s.product = "VelmoQen"; }, no_patch, kTarget},
      {"UpperAndLowerCaseDigests", edit_manifest([](BundleManifest& m) {
         // Lowers only the helper digest, so one manifest carries two differently cased digests
         // and must still verify.
         for (char& c : m.startup_helper.sha256) {
           c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
         }
       }),
       no_patch, ""},
      // The builder puts the helper right before the manifest, so its range
      // ends exactly at M.
      {"PayloadEndingExactlyAtManifest", [](BundleRecipe&) {}, no_patch, ""},
      {"PayloadOneByteIntoManifest",
       edit_manifest([](BundleManifest& m) { m.startup_helper.bytes += 1; }), no_patch,
       "更新清单中的固定更新助手超出可信安装包范围。"},
      {"OverflowingRange",
       edit_manifest([](BundleManifest& m) { m.main_program.offset = UINT64_MAX - 2; }), no_patch,
       "更新清单中的受保护主程序范围溢出。"},
      {"ZeroBytes", edit_manifest([](BundleManifest& m) { m.main_program.bytes = 0; }), no_patch,
       "更新清单中的受保护主程序信息无效。"},
      {"ShortDigest", edit_manifest([](BundleManifest& m) { m.main_program.sha256.pop_back(); }),
       no_patch, "更新清单中的受保护主程序信息无效。"},
      {"NonHexDigest", edit_manifest([](BundleManifest& m) { m.startup_helper.sha256[10] = 'g'; }),
       no_patch, "更新清单中的固定更新助手信息无效。"},
      {"PayloadContentChanged", [](BundleRecipe&) {},
       [](BuiltBundle& b) { b.file[b.manifest.main_program.offset + 3] ^= std::byte{1}; },
       "安装包中的受保护主程序校验失败。"},
      {"SecurityDirectoryOffsetWithoutSize",
       [](BundleRecipe& s) {
         // An offset with a size of 0 is refused instead of being read as unsigned.
         s.pe.security_offset = 100;
         s.pe.security_size = 0;
       },
       no_patch, kSignatureRange},
      {"SecurityDirectorySizeWithoutOffset", [](BundleRecipe& s) { s.pe.security_size = 8; },
       no_patch, kSignatureRange},
      {"SecurityDirectoryBeyondFile",
       [](BundleRecipe& s) {
         // 1000 + 100000 runs well past the end of the roughly 1.5 KB file.
         s.pe.security_offset = 1000;
         s.pe.security_size = 100000;
       },
       no_patch, kSignatureRange},
      {"FewDirectoriesMeansUnsigned",
       [](BundleRecipe& s) {
         // Entry 4 is not among 4 directories, so the reader treats the image as unsigned.
         s.pe.directory_count = 4;
         s.pe.security_offset = 5;  // ignored: there is no entry 4
       },
       no_patch, ""},
      {"ShortOptionalHeaderMeansUnsigned",
       [](BundleRecipe& s) {
         // Worked value: the security entry needs 112 + 40 = 152 bytes, so 151 leaves it
         // unwritten. The count of 16 at 108..111 still fits, yet the image reads as unsigned.
         s.pe.optional_size = 112 + 39;
         s.pe.security_offset = 5;
       },
       no_patch, ""},
      {"Pe32Layout",
       [](BundleRecipe& s) {
         // PE32 with 16 directories: 96 + 128 = 224 bytes. The certificate table then checks that
         // the PE32 directory offset is used in both builder and reader.
         s.pe.optional_magic = 0x10B;
         s.pe.optional_size = 224;
         s.certificate_bytes = 16;
       },
       no_patch, ""},
      {"UnsupportedOptionalMagic", [](BundleRecipe& s) { s.pe.optional_magic = 0x107; }, no_patch,
       "更新数据包 PE 类型不受支持。"},
      {"OptionalHeaderOfOneByte", [](BundleRecipe& s) { s.pe.optional_size = 1; }, no_patch,
       "更新数据包可选头无效。"},
      {"NoMz", [](BundleRecipe&) {}, [](BuiltBundle& b) { b.file[0] = std::byte{'N'}; },
       "更新数据包缺少 Windows 程序标识。"},
      {"NoPeSignature", [](BundleRecipe&) {}, [](BuiltBundle& b) { b.file[66] = std::byte{1}; },
       "更新数据包 PE 标识无效。"},
      {"PeHeaderBeyondFile", [](BundleRecipe&) {},
       [](BuiltBundle& b) { test::put_le(b.file, 60, 0x7FFFFFF0, 4); }, "读取更新数据失败：*"},
      {"ShorterThan128Bytes", [](BundleRecipe&) {}, [](BuiltBundle& b) { b.file.resize(127); },
       "更新数据包不是有效的 Windows 程序。"},
  };
  // Returned by reference to the static vector.
  return cases;
}

class BundleLayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(BundleLayoutTest, ReaderAcceptsOrRefusesWithTheMessage) {
  const LayoutCase& c = GetParam();
  BundleRecipe recipe;
  // Edit runs before building, because it changes the recipe. Patch runs after, because it damages
  // bytes the builder wrote.
  c.edit(recipe);
  BuiltBundle built = test::build_bundle(recipe);
  c.patch(built);
  MemoryBundleSource source(built.file);
  // The target version matches the recipe's default version, so only the edited fields can cause a
  // refusal.
  const Result<VerifiedBundle> bundle = read_verified_bundle(source, built.file.size(), "1.10.0");
  if (c.message.empty()) {
    ASSERT_TRUE(bundle.has_value()) << bundle.error();
    // On acceptance, the reader's offsets and parsed manifest must equal what the builder
    // recorded.
    EXPECT_EQ(bundle->search_end, built.search_end);
    EXPECT_EQ(bundle->header_offset, built.header_offset);
    EXPECT_EQ(bundle->manifest_offset, built.manifest_offset);
    EXPECT_EQ(bundle->manifest, built.manifest);
    return;
  }
  ASSERT_FALSE(bundle.has_value());
  // A trailing '*' marks a prefix match. For example, "读取更新数据失败：*" accepts any read failure text
  // that starts with the part before the '*'.
  if (c.message.ends_with('*')) {
    EXPECT_TRUE(bundle.error().starts_with(c.message.substr(0, c.message.size() - 1)))
        << bundle.error();
  } else {
    EXPECT_EQ(bundle.error(), c.message);
  }
}

INSTANTIATE_TEST_SUITE_P(Table,
                         BundleLayoutTest,
                         testing::ValuesIn(layout_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BundleManifestLengthTest, LengthsAtTheLimitsOfTheRange) {
  // L = 1 and L = 65536 are inside the range: the header is accepted and the
  // manifest read (and then refused as JSON, or accepted when it is one).
  BundleRecipe one;
  // A one-byte manifest gives a header length of 1, the lowest accepted. The header passes, but
  // "1" is refused as a manifest format.
  one.manifest_text = "1";
  BuiltBundle tiny = test::build_bundle(one);
  MemoryBundleSource tiny_source(tiny.file);
  EXPECT_EQ(read_verified_bundle(tiny_source, tiny.file.size(), "1.10.0").error(), kFormat);

  BundleRecipe large;
  std::string text = serialize_bundle_manifest(
      test::default_manifest(large, test::make_pe_image(large.pe).size()));
  // Pads the real manifest with spaces to exactly 65536 bytes, the highest length accepted. This
  // assumes the serialized text is not longer than that; the spaces must not stop the manifest
  // from parsing.
  text.append(65536 - text.size(), ' ');
  large.manifest_text = text;
  BuiltBundle big = test::build_bundle(large);
  MemoryBundleSource big_source(big.file);
  const Result<VerifiedBundle> bundle = read_verified_bundle(big_source, big.file.size(), "1.10.0");
  ASSERT_TRUE(bundle.has_value()) << bundle.error();
  // The distance between manifest and header equals the full 65536 bytes, showing that the whole
  // length was read.
  EXPECT_EQ(bundle->header_offset - bundle->manifest_offset, 65536u);
}

TEST(BundleReadTest, ReadExactAtReportsAShortRead) {
  const Bytes data = test::bytes_of("0123456789");
  MemoryBundleSource source(data);
  // Offset 2, length 3 of "0123456789" returns "234".
  EXPECT_EQ(read_exact_at(source, 2, 3).value(), test::bytes_of("234"));
  // Offset 8 leaves only 2 of the 3 requested bytes, so the read must fail instead of returning
  // fewer.
  const Result<std::vector<std::byte>> short_read = read_exact_at(source, 8, 3);
  ASSERT_FALSE(short_read.has_value());
  EXPECT_TRUE(short_read.error().starts_with("读取更新数据失败：")) << short_read.error();
}

TEST(BundleReadTest, OfflineReadingSkipsOnlyTheVersionCheck) {
  BundleRecipe recipe;
  recipe.version = "2.0.0";
  BuiltBundle built = test::build_bundle(recipe);
  MemoryBundleSource source(built.file);
  // With no target version, a 2.0.0 manifest is accepted.
  EXPECT_TRUE(read_verified_bundle(source, built.file.size(), std::nullopt).has_value());
  // Reuses the recipe, so only the schema version differs. Its refusal shows that the schema check
  // still runs without a target version.
  recipe.schema_version = 3;
  built = test::build_bundle(recipe);
  MemoryBundleSource other(built.file);
  EXPECT_EQ(read_verified_bundle(other, built.file.size(), std::nullopt).error(), kTarget);
}

}  // namespace
}  // namespace velmo
