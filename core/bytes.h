#pragma once
// Byte-exact building blocks of every record file: little-endian integers,
// length-prefixed short strings, the 6-byte real, the single-byte code page,
// the rounding and division rules the stored totals depend on, and the
// field-list codec that turns a record struct into its bytes and back.
//
// Text inside the program is held as single-byte Windows-1252 strings, exactly
// as the records store it; it becomes UTF-8 only where it meets the screen or
// the file system (the platform layer converts there).

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/codepage.h"

namespace calvenor {

// ---------------------------------------------------------------------------
// Little-endian access

inline uint16_t GetU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline int16_t GetI16(const uint8_t* p) { return int16_t(GetU16(p)); }
inline uint32_t GetU32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline int32_t GetI32(const uint8_t* p) { return int32_t(GetU32(p)); }
inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void PutI16(uint8_t* p, int16_t v) { PutU16(p, uint16_t(v)); }
inline void PutU32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
inline void PutI32(uint8_t* p, int32_t v) { PutU32(p, uint32_t(v)); }

// ---------------------------------------------------------------------------
// Windows-1252 <-> UTF-8

// The conversions live in the platform layer, which needs them where text
// meets the screen and the file system; the record code reaches them here.
using platform::Cp1252ToUnicode;
using platform::Cp1252ToUtf8;
using platform::Utf8ToCp1252;

// ---------------------------------------------------------------------------
// Short strings: a length byte followed by a fixed capacity of characters.

template <size_t N>
struct ShortString {
  static_assert(N >= 1 && N <= 255, "a short string holds 1 to 255 characters");
  static constexpr size_t kCapacity = N;
  static constexpr size_t kSize = N + 1;

  // The stored bytes exactly as in the record; bytes past the length are kept
  // so that a record read and written again is unchanged.
  uint8_t len = 0;
  std::array<uint8_t, N> chars{};

  ShortString() = default;
  ShortString(std::string_view text) { assign(text); }  // NOLINT: strings convert implicitly
  ShortString(const char* text) { assign(text); }       // NOLINT
  ShortString(const std::string& text) { assign(text); }  // NOLINT
  template <size_t M>
  ShortString(const ShortString<M>& other) {  // NOLINT: cut to this capacity
    assign(other.view());
  }

  // Stores the text cut to the capacity; the unused bytes are cleared.
  void assign(std::string_view text) {
    const size_t n = text.size() < N ? text.size() : N;
    len = uint8_t(n);
    if (n > 0) std::memcpy(chars.data(), text.data(), n);  // an empty view may hold no pointer
    std::memset(chars.data() + n, 0, N - n);
  }
  void clear() { assign({}); }

  // The characters (Windows-1252). A length byte above the capacity reads as
  // the whole capacity, as a damaged record must never read out of bounds.
  size_t size() const { return len < N ? len : N; }
  bool empty() const { return size() == 0; }
  std::string_view view() const { return {reinterpret_cast<const char*>(chars.data()), size()}; }
  std::string str() const { return std::string(view()); }
  operator std::string() const { return str(); }  // NOLINT
  char operator[](size_t i) const { return i < size() ? char(chars[i]) : '\0'; }

  bool operator==(std::string_view other) const { return view() == other; }
  template <size_t M>
  bool operator==(const ShortString<M>& other) const {
    return view() == other.view();
  }
};

// ---------------------------------------------------------------------------
// Real48: the 6-byte real of the record files.
// Byte 0 is the exponent biased by 129 (0 means the value 0); bytes 1..5 hold
// a 39-bit mantissa, least significant byte first, with an implied leading 1;
// bit 7 of byte 5 is the sign.

struct Real48 {
  static constexpr size_t kSize = 6;
  std::array<uint8_t, 6> bytes{};

  Real48() = default;
  Real48(double v) { *this = FromDouble(v); }  // NOLINT: amounts convert implicitly

  double value() const { return ToDouble(bytes.data()); }
  operator double() const { return value(); }  // NOLINT

  static double ToDouble(const uint8_t* p);
  // Nearest Real48 (ties to even); values too small become 0, values too large
  // the largest Real48 of the same sign, NaN becomes 0.
  static Real48 FromDouble(double v);
  // True when the value converts to a Real48 without loss.
  static bool Exact(double v);

  bool operator==(const Real48& o) const { return bytes == o.bytes; }
};

// ---------------------------------------------------------------------------
// Arithmetic rules that stored totals and layouts depend on.

// Rounds to the nearest integer, halves to the even neighbour.
int64_t RoundHalfToEven(double v);
// Drops the fraction (towards zero).
inline int64_t TruncToInt(double v) { return int64_t(v); }
// Integer division and remainder truncating towards zero; the remainder takes
// the sign of the dividend.
inline long DivTowardsZero(long a, long b) { return a / b; }
inline long ModTowardsZero(long a, long b) { return a % b; }

// ---------------------------------------------------------------------------
// Raw byte runs (reserved areas, flag tables) carried unchanged.

template <size_t N>
struct Bytes {
  static constexpr size_t kSize = N;
  std::array<uint8_t, N> data{};
  uint8_t& operator[](size_t i) { return data[i]; }
  uint8_t operator[](size_t i) const { return data[i]; }
  bool operator==(const Bytes&) const = default;
};

// ---------------------------------------------------------------------------
// Record codec.
//
// A record kind is a struct with `static constexpr size_t kSize` and a
// field list
//
//     template <class S, class V> static void Layout(S& self, V&& v) {
//       v(0, "CreatedDay", self.CreatedDay);
//       v(2, "LastDayUsed", self.LastDayUsed);
//       ...
//     }
//
// naming every field at its byte offset, in file order, reserved runs
// included, so the fields cover the record exactly. DecodeRecord and
// EncodeRecord walk that list; FieldTable lists it for tests. A field may be
// an integer (int8/uint8/int16/uint16/int32/uint32), a ShortString, a Real48,
// Bytes, another record kind (nested struct with its own Layout) or a
// std::array of any of these, laid out back to back.

namespace detail {

template <class T>
struct IsStdArray : std::false_type {};
template <class T, size_t N>
struct IsStdArray<std::array<T, N>> : std::true_type {};

template <class T>
concept HasLayout = requires { T::kSize; } && requires(T& t) {
  T::Layout(t, [](size_t, const char*, auto&) {});
};

template <class T>
concept IsShortString = requires(T& t) {
  t.len;
  t.chars;
};

template <class T>
concept IsByteRun = requires(T& t) { t.data; };

// Arrays of integers are copied whole where the machine's byte order is the
// files' (little-endian), instead of element by element (index blocks hold
// thousands of them).
template <class T>
struct IsByteArray : std::false_type {};
template <class T, size_t N>
struct IsByteArray<std::array<T, N>>
    : std::bool_constant<(std::is_same_v<T, uint8_t> || std::is_same_v<T, int8_t> || std::is_same_v<T, char>) ||
                         (std::endian::native == std::endian::little &&
                          (std::is_same_v<T, int16_t> || std::is_same_v<T, uint16_t> ||
                           std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t>))> {};

template <class T>
constexpr size_t FieldSize() {
  if constexpr (IsStdArray<T>::value) {
    return std::tuple_size_v<T> * FieldSize<typename T::value_type>();
  } else if constexpr (std::is_integral_v<T>) {
    return sizeof(T);
  } else {
    return T::kSize;
  }
}

template <class T>
void DecodeField(const uint8_t* p, T& f);
template <class T>
void EncodeField(uint8_t* p, const T& f);

template <class T>
void DecodeField(const uint8_t* p, T& f) {
  if constexpr (IsByteArray<T>::value) {
    static_assert(sizeof(T) == FieldSize<T>());
    std::memcpy(f.data(), p, sizeof(f));
  } else if constexpr (IsStdArray<T>::value) {
    constexpr size_t es = FieldSize<typename T::value_type>();
    for (size_t i = 0; i < f.size(); ++i) DecodeField(p + i * es, f[i]);
  } else if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, int8_t> || std::is_same_v<T, char>) {
    f = T(p[0]);
  } else if constexpr (std::is_same_v<T, int16_t>) {
    f = GetI16(p);
  } else if constexpr (std::is_same_v<T, uint16_t>) {
    f = GetU16(p);
  } else if constexpr (std::is_same_v<T, int32_t>) {
    f = GetI32(p);
  } else if constexpr (std::is_same_v<T, uint32_t>) {
    f = GetU32(p);
  } else if constexpr (std::is_same_v<T, Real48>) {
    std::memcpy(f.bytes.data(), p, 6);
  } else if constexpr (HasLayout<T>) {
    T::Layout(f, [p](size_t off, const char*, auto& field) { DecodeField(p + off, field); });
  } else if constexpr (IsShortString<T>) {
    f.len = p[0];
    std::memcpy(f.chars.data(), p + 1, f.chars.size());
  } else {
    static_assert(IsByteRun<T>, "unsupported record field type");
    std::memcpy(f.data.data(), p, f.data.size());
  }
}

template <class T>
void EncodeField(uint8_t* p, const T& f) {
  if constexpr (IsByteArray<T>::value) {
    static_assert(sizeof(T) == FieldSize<T>());
    std::memcpy(p, f.data(), sizeof(f));
  } else if constexpr (IsStdArray<T>::value) {
    constexpr size_t es = FieldSize<typename T::value_type>();
    for (size_t i = 0; i < f.size(); ++i) EncodeField(p + i * es, f[i]);
  } else if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, int8_t> || std::is_same_v<T, char>) {
    p[0] = uint8_t(f);
  } else if constexpr (std::is_same_v<T, int16_t>) {
    PutI16(p, f);
  } else if constexpr (std::is_same_v<T, uint16_t>) {
    PutU16(p, f);
  } else if constexpr (std::is_same_v<T, int32_t>) {
    PutI32(p, f);
  } else if constexpr (std::is_same_v<T, uint32_t>) {
    PutU32(p, f);
  } else if constexpr (std::is_same_v<T, Real48>) {
    std::memcpy(p, f.bytes.data(), 6);
  } else if constexpr (HasLayout<T>) {
    T::Layout(f, [p](size_t off, const char*, const auto& field) { EncodeField(p + off, field); });
  } else if constexpr (IsShortString<T>) {
    p[0] = f.len;
    std::memcpy(p + 1, f.chars.data(), f.chars.size());
  } else {
    static_assert(IsByteRun<T>, "unsupported record field type");
    std::memcpy(p, f.data.data(), f.data.size());
  }
}

template <class T>
bool StringsWithinCapacity(const T& f) {
  if constexpr (IsByteArray<T>::value) {
    return true;
  } else if constexpr (IsStdArray<T>::value) {
    for (const auto& e : f)
      if (!StringsWithinCapacity(e)) return false;
    return true;
  } else if constexpr (HasLayout<T>) {
    bool ok = true;
    T::Layout(f, [&ok](size_t, const char*, const auto& field) { ok = ok && StringsWithinCapacity(field); });
    return ok;
  } else if constexpr (IsShortString<T>) {
    return f.len <= T::kCapacity;
  } else {
    return true;
  }
}

}  // namespace detail

// True when every short string of the record has a length byte within its
// capacity. Every record this program writes (and any that keeps its layout)
// passes; a file of other bytes in a record's place (random, or of another
// layout) almost never does.
template <class R>
bool ShortStringsWithinCapacity(const R& rec) {
  return detail::StringsWithinCapacity(rec);
}

// Fills `rec` from exactly R::kSize bytes at `p`.
template <class R>
void DecodeRecord(const uint8_t* p, R& rec) {
  R::Layout(rec, [p](size_t off, const char*, auto& field) { detail::DecodeField(p + off, field); });
}

// Writes exactly R::kSize bytes of `rec` to `p`.
template <class R>
void EncodeRecord(const R& rec, uint8_t* p) {
  R::Layout(rec, [p](size_t off, const char*, const auto& field) { detail::EncodeField(p + off, field); });
}

template <class R>
R DecodeRecord(const uint8_t* p) {
  R rec;
  DecodeRecord(p, rec);
  return rec;
}

template <class R>
std::array<uint8_t, R::kSize> EncodeRecord(const R& rec) {
  std::array<uint8_t, R::kSize> out{};
  EncodeRecord(rec, out.data());
  return out;
}

struct FieldInfo {
  size_t offset;
  size_t width;
  std::string name;
};

// The field list of a record kind: offset, width in bytes and name.
template <class R>
std::vector<FieldInfo> FieldTable() {
  std::vector<FieldInfo> out;
  R rec{};
  R::Layout(rec, [&out](size_t off, const char* name, auto& field) {
    out.push_back({off, detail::FieldSize<std::remove_cvref_t<decltype(field)>>(), name});
  });
  return out;
}

// Empty when the fields of R are in order, do not overlap and cover every byte
// of the record; otherwise a description of the first gap or overlap.
template <class R>
std::string CheckLayout() {
  size_t next = 0;
  for (const FieldInfo& f : FieldTable<R>()) {
    if (f.offset != next)
      return "field " + f.name + " at " + std::to_string(f.offset) + ", expected " + std::to_string(next);
    next = f.offset + f.width;
  }
  if (next != R::kSize) return "fields end at " + std::to_string(next) + " of " + std::to_string(R::kSize);
  return {};
}

}  // namespace calvenor
