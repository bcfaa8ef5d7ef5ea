/*
 * Reads and writes P-256 private keys as PEM text, with a small DER reader and writer of its own.
 * Parsing finds the first SEC1 or PKCS#8 block in the text, base64-decodes it and walks the DER
 * with take, which consumes one element at a time from the front of a span. PKCS#8 unwraps to the
 * same SEC1 parser, so both forms end in one check of version, 32-byte scalar, optional curve and
 * uncompressed public point. Writing builds the SEC1 structure with one-byte lengths and wraps its
 * base64 in 64-character lines.
 */
#include "velmo-pack/p256_key_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/base64.h"

namespace velmo::pack {

namespace {

using Bytes = std::span<const uint8_t>;

constexpr uint8_t kSequence = 0x30;
constexpr uint8_t kInteger = 0x02;
constexpr uint8_t kOctetString = 0x04;
constexpr uint8_t kBitString = 0x03;
constexpr uint8_t kObjectId = 0x06;
// The two context tags mark the optional curve and public key fields that follow the scalar.
constexpr uint8_t kParametersTag = 0xA0;  // [0] in ECPrivateKey
constexpr uint8_t kPublicKeyTag = 0xA1;   // [1] in ECPrivateKey

// 1.2.840.10045.3.1.7 (prime256v1) and 1.2.840.10045.2.1 (id-ecPublicKey).
constexpr std::array<uint8_t, 8> kP256Oid{0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07};
constexpr std::array<uint8_t, 7> kEcPublicKeyOid{0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x02, 0x01};

constexpr std::string_view kSec1Label = "EC PRIVATE KEY";
constexpr std::string_view kPkcs8Label = "PRIVATE KEY";
constexpr std::string_view kEncryptedLabel = "ENCRYPTED PRIVATE KEY";
// Line width of the base64 body when writing; reading accepts any width because the lines are
// joined.
constexpr size_t kPemLineLength = 64;

constexpr char kDamaged[] = "the key file's DER is damaged or not a P-256 private key";

// Compares lengths as well as bytes, so a mere prefix match is false.
bool equal(Bytes bytes, Bytes expected) {
  return std::equal(bytes.begin(), bytes.end(), expected.begin(), expected.end());
}

// The content of the element with `tag` at the front of `der`, which is
// left after it. Definite lengths of up to 3 bytes, in their shortest form.
std::optional<Bytes> take(Bytes& der, uint8_t tag) {
  // Example: bytes 30 81 90 start a SEQUENCE with a long-form length of one byte, 0x90 = 144, and
  // a header of 3 bytes.
  if (der.size() < 2 || der[0] != tag) {
    return std::nullopt;
  }
  size_t length = der[1];
  size_t header = 2;
  if (length & 0x80) {
    const size_t count = length & 0x7F;
    // Indefinite length (count 0), more than three length bytes, length bytes running off the end,
    // or a leading zero length byte are all refused.
    if (count == 0 || count > 3 || der.size() < 2 + count || der[2] == 0) {
      return std::nullopt;
    }
    length = 0;
    for (size_t i = 0; i < count; ++i) {
      length = (length << 8) | der[2 + i];
    }
    // A long form for a length under 128 is not the shortest encoding, so 81 7F is refused while a
    // plain 7F is accepted.
    if (length < 0x80) {
      return std::nullopt;
    }
    header += count;
  }
  // The subtraction cannot wrap because the checks above guarantee der holds at least header
  // bytes; content longer than what is left fails.
  if (der.size() - header < length) {
    return std::nullopt;
  }
  const Bytes content = der.subspan(header, length);
  // der is advanced only on success; on any failure it is left as it was.
  der = der.subspan(header + length);
  return content;
}

// Peeks without consuming, for the optional elements.
bool next_is(Bytes der, uint8_t tag) {
  return !der.empty() && der[0] == tag;
}

void append_element(std::vector<uint8_t>& der, uint8_t tag, Bytes content) {
  der.push_back(tag);
  // Every element of this key is shorter than 128 bytes.
  der.push_back(static_cast<uint8_t>(content.size()));
  der.insert(der.end(), content.begin(), content.end());
}

// ECPrivateKey (RFC 5915): version 1, the 32-byte scalar, the curve
// (optional inside PKCS#8) and the public point, which signing needs.
Result<P256KeyPair> parse_ec_private_key(Bytes der) {
  // The outer SEQUENCE must fill the input exactly; trailing bytes are refused.
  const std::optional<Bytes> body_found = take(der, kSequence);
  if (!body_found || !der.empty()) {
    return fail(kDamaged);
  }
  Bytes body = *body_found;
  const std::optional<Bytes> version = take(body, kInteger);
  const std::optional<Bytes> scalar = take(body, kOctetString);
  // The version must be the single byte 1, and the scalar must be present before its size is
  // checked.
  if (!version || !equal(*version, std::array<uint8_t, 1>{1}) || !scalar) {
    return fail(kDamaged);
  }
  // An all-zero scalar is refused along with any size other than kP256PrivateKeyBytes.
  if (scalar->size() != kP256PrivateKeyBytes ||
      std::all_of(scalar->begin(), scalar->end(), [](uint8_t b) { return b == 0; })) {
    return fail("the key file's private key is not a 32-byte P-256 scalar");
  }
  // The curve is optional; when present it must be a lone OBJECT IDENTIFIER equal to kP256Oid.
  if (next_is(body, kParametersTag)) {
    std::optional<Bytes> parameters = take(body, kParametersTag);
    const std::optional<Bytes> curve = take(*parameters, kObjectId);
    if (!curve || !parameters->empty() || !equal(*curve, kP256Oid)) {
      return fail("the key file's key is not on the P-256 curve (prime256v1)");
    }
  }
  // The public point is required since signing needs it; without it the message tells the user how
  // to write the file again.
  if (!next_is(body, kPublicKeyTag)) {
    return fail("the key file does not carry its public key; write it again with openssl ec");
  }
  std::optional<Bytes> public_part = take(body, kPublicKeyTag);
  const std::optional<Bytes> bits = take(*public_part, kBitString);
  // The BIT STRING must hold an unused-bits byte of 0 and then the point, whose first byte 0x04
  // marks the uncompressed form; nothing may follow it in the element or in the body.
  if (!bits || !public_part->empty() || !body.empty() || bits->size() != 1 + kP256PublicKeyBytes ||
      (*bits)[0] != 0 || (*bits)[1] != 0x04) {
    return fail(kDamaged);
  }
  // The returned public key drops the unused-bits byte and keeps only the point.
  return P256KeyPair{std::vector<uint8_t>(scalar->begin(), scalar->end()),
                     std::vector<uint8_t>(bits->begin() + 1, bits->end())};
}

// PrivateKeyInfo (RFC 5208/5958): version, the algorithm (EC on P-256) and
// the ECPrivateKey; attributes and a v2 public key after it are ignored,
// the inner key carries what signing needs.
Result<P256KeyPair> parse_private_key_info(Bytes der) {
  const std::optional<Bytes> body_found = take(der, kSequence);
  if (!body_found || !der.empty()) {
    return fail(kDamaged);
  }
  Bytes body = *body_found;
  const std::optional<Bytes> version = take(body, kInteger);
  std::optional<Bytes> algorithm = take(body, kSequence);
  // The version must be one byte, 0 or 1; the algorithm sequence must hold the algorithm OID and
  // then the curve OID.
  if (!version || version->size() != 1 || (*version)[0] > 1 || !algorithm) {
    return fail(kDamaged);
  }
  const std::optional<Bytes> kind = take(*algorithm, kObjectId);
  const std::optional<Bytes> curve = take(*algorithm, kObjectId);
  // The algorithm is checked before the curve, so a key of another kind gets its own message.
  if (!kind || !equal(*kind, kEcPublicKeyOid)) {
    return fail("the key file holds a key of another algorithm; policies are signed with P-256");
  }
  if (!curve || !algorithm->empty() || !equal(*curve, kP256Oid)) {
    return fail("the key file's key is not on the P-256 curve (prime256v1)");
  }
  // The OCTET STRING holds a full ECPrivateKey; anything after it in body is not examined.
  const std::optional<Bytes> inner = take(body, kOctetString);
  if (!inner) {
    return fail(kDamaged);
  }
  return parse_ec_private_key(*inner);
}

// Splits on LF and drops one trailing CR per line, so CRLF files read the same; a final newline
// gives no empty last line because the loop stops once the text is empty.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    if (end == std::string_view::npos) {
      break;
    }
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string begin_line(std::string_view label) {
  return "-----BEGIN " + std::string(label) + "-----";
}

std::string end_line(std::string_view label) {
  return "-----END " + std::string(label) + "-----";
}

struct PemBlock {
  std::string_view label;
  std::vector<uint8_t> der;
};

// The first block of a private key, decoded.
Result<PemBlock> private_key_block(std::string_view text) {
  // Scans line by line; the first BEGIN line of an encrypted, SEC1 or PKCS#8 block decides the
  // outcome, and other blocks such as EC PARAMETERS are passed over because their BEGIN lines
  // match no label.
  const std::vector<std::string_view> lines = lines_of(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == begin_line(kEncryptedLabel)) {
      return fail(
          "the key file is encrypted; velmo-pack reads an unencrypted key (keep the file on "
          "protected storage instead)");
    }
    for (const std::string_view label : {kSec1Label, kPkcs8Label}) {
      if (lines[i] != begin_line(label)) {
        continue;
      }
      std::string base64;
      for (size_t j = i + 1; j < lines.size(); ++j) {
        if (lines[j] == end_line(label)) {
          std::optional<std::vector<uint8_t>> der = decode_base64(base64);
          if (!der) {
            return fail("the key file's " + std::string(label) + " block is not valid base64");
          }
          return PemBlock{label, std::move(*der)};
        }
        // A line with a colon is a PEM header such as legacy encrypted keys carry, so the block is
        // refused as encrypted rather than decoded.
        if (lines[j].find(':') != std::string_view::npos) {
          return fail(
              "the key file is encrypted; velmo-pack reads an unencrypted key (keep the file on "
              "protected storage instead)");
        }
        // Body lines are joined without their line ends, so a body of any line width decodes.
        base64 += lines[j];
      }
      // Running out of text before the matching END line fails the whole parse.
      return fail("the key file's " + std::string(label) + " block has no end line");
    }
  }
  return fail("the key file holds no PEM private key (EC PRIVATE KEY or PRIVATE KEY)");
}

}  // namespace

// Builds the elements inside out: the curve OID, the BIT STRING of a zero unused-bits byte plus
// the point, the body, then the outer SEQUENCE, all with append_element's one-byte lengths.
std::string p256_key_pem(const P256KeyPair& key) {
  std::vector<uint8_t> curve;
  append_element(curve, kObjectId, kP256Oid);
  std::vector<uint8_t> bits{0};
  bits.insert(bits.end(), key.public_key.begin(), key.public_key.end());
  std::vector<uint8_t> point;
  append_element(point, kBitString, bits);

  std::vector<uint8_t> body;
  append_element(body, kInteger, std::array<uint8_t, 1>{1});
  append_element(body, kOctetString, key.private_key);
  append_element(body, kParametersTag, curve);
  append_element(body, kPublicKeyTag, point);
  std::vector<uint8_t> der;
  append_element(der, kSequence, body);

  const std::string base64 = encode_base64(der);
  std::string pem = begin_line(kSec1Label) + "\n";
  // Example: 160 base64 characters become lines of 64, 64 and 32 characters.
  for (size_t at = 0; at < base64.size(); at += kPemLineLength) {
    pem += base64.substr(at, kPemLineLength) + "\n";
  }
  return pem + end_line(kSec1Label) + "\n";
}

Result<P256KeyPair> parse_p256_key_pem(std::string_view text) {
  ASSIGN_OR_RETURN(const PemBlock block, private_key_block(text));
  // The block's label picks the parser; PKCS#8 goes through parse_private_key_info, which ends in
  // the same SEC1 parser.
  if (block.label == kSec1Label) {
    return parse_ec_private_key(block.der);
  }
  return parse_private_key_info(block.der);
}

std::string policy_key_entry(std::string_view key_id, const P256KeyPair& key) {
  // Only the public point is written, base64-encoded after the id and an equals sign.
  return std::string(key_id) + "=" + encode_base64(key.public_key);
}

}  // namespace velmo::pack
