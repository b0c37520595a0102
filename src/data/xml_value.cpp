/*
 * Turns values into XML elements and back by walking their type descriptions. Write and Read are
 * matching switches over the value's kind; records and lists recurse through them directly, while
 * dictionaries go through WriteEntriesAt and ReadEntriesAt, which call back for each key and
 * value. The caller names the element and these functions fill or read its content, with
 * ElementName supplying the names for list items and dictionary entries. Depth is passed down to
 * bound the recursion, and reading also passes a path that error messages quote.
 */
#include "data/xml_value.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace MyFramework::xml {

using engine::reflect::Field;
using engine::reflect::Kind;
using engine::reflect::ValueType;

namespace {

// Nesting limit shared by writing and reading, so that deep input ends in an XmlValueError instead
// of exhausting the stack. The outermost value is at depth 0; depth 100 still passes and 101 is
// refused.
constexpr int kMaxDepth = 100;

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw XmlValueError("XML does not match the record: " + where + ": " + what);
}

// Instantiated separately for float and double so that to_chars picks the shortest digits for that
// width: 0.1f gives 0.1, while widened to double first it would give 0.10000000149011612. NaN and
// the infinities are spelled as ParseFloating expects them.
template <typename F>
std::string FloatText(F v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::to_string(v);
}

std::string Trimmed(const char* s) {
  std::string t = s;
  size_t a = t.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  size_t b = t.find_last_not_of(" \t\r\n");
  return t.substr(a, b - a + 1);
}

// The whole text must be consumed: 12x stops at the x and fails. The range check follows a 64-bit
// parse, so for an Int32 3000000000 is reported as out of range, whereas a number too large for 64
// bits is reported as not an integer.
int64_t ParseInteger(const std::string& text, const std::string& where, int64_t lo, int64_t hi) {
  int64_t v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) Fail(where, "\"" + text + "\" is not an integer");
  if (v < lo || v > hi) Fail(where, text + " is out of range");
  return v;
}

double ParseFloating(const std::string& text, const std::string& where) {
  if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
  if (text == "INF") return std::numeric_limits<double>::infinity();
  if (text == "-INF") return -std::numeric_limits<double>::infinity();
  double v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) Fail(where, "\"" + text + "\" is not a number");
  return v;
}

void Write(const ValueType& type, const void* value, pugi::xml_node element, int depth);
void Read(const ValueType& type, const pugi::xml_node& element, void* value, const std::string& where, int depth);

// Writes each pair as two sibling elements with no wrapper, so an entry from 1 to "a" becomes an
// int element holding 1 and then a string element holding a. Position alone tells keys from values
// when reading.
void WriteEntriesAt(const ValueType& t, const void* dict, pugi::xml_node element, int depth) {
  t.dictForEach(dict, [&](const void* k, const void* v) {
    // A missing text has no element, which would shift every later pair.
    if (t.Key().kind == Kind::Text && !t.Key().GetText(k)) throw XmlValueError("cannot write a dictionary key that holds no text");
    if (t.Element().kind == Kind::Text && !t.Element().GetText(v))
      throw XmlValueError("cannot write a dictionary value that holds no text");
    Write(t.Key(), k, element.append_child(ElementName(t.Key()).c_str()), depth + 1);
    Write(t.Element(), v, element.append_child(ElementName(t.Element()).c_str()), depth + 1);
  });
}

void Write(const ValueType& t, const void* p, pugi::xml_node e, int depth) {
  if (depth > kMaxDepth) throw XmlValueError("values nest too deeply to write");
  switch (t.kind) {
    case Kind::Bool: e.text().set(*static_cast<const bool*>(p) ? "true" : "false"); return;
    case Kind::Int32:
    case Kind::Int64: e.text().set(std::to_string(t.GetInteger(p)).c_str()); return;
    case Kind::Float: e.text().set(FloatText(*static_cast<const float*>(p)).c_str()); return;
    case Kind::Double: e.text().set(FloatText(*static_cast<const double*>(p)).c_str()); return;
    case Kind::Text: {
      auto text = t.GetText(p);
      if (text) e.text().set(text->c_str());
      return;
    }
    case Kind::Enum: {
      int64_t n = t.getEnum(p);
      auto name = t.enumInfo().NameOf(n);
      // A number without a name is written as digits, which Read accepts in place of a name. The
      // temporary string lives until set returns, and pugixml copies the text.
      e.text().set(name ? name->c_str() : std::to_string(n).c_str());
      return;
    }
    case Kind::Record:
      for (const Field& f : t.Record().fields) {
        // A missing text is left out, as the serializer leaves out nulls.
        if (f.type->kind == Kind::Text && !f.type->GetText(f.Ptr(p))) continue;
        Write(*f.type, f.Ptr(p), e.append_child(f.name.c_str()), depth + 1);
      }
      return;
    case Kind::List: {
      size_t n = t.listSize(p);
      std::string name = ElementName(t.Element());
      for (size_t i = 0; i < n; ++i) {
        const void* item = t.listAtConst(p, i);
        // A missing item keeps its element, marked nil, so that later items keep their index. The
        // xsi prefix has to be declared by an enclosing element, as SaveRecord does on the root.
        if (t.Element().kind == Kind::Text && !t.Element().GetText(item)) {
          e.append_child(name.c_str()).append_attribute("xsi:nil").set_value("true");
          continue;
        }
        Write(t.Element(), item, e.append_child(name.c_str()), depth + 1);
      }
      return;
    }
    case Kind::Dict: WriteEntriesAt(t, p, e, depth); return;
    case Kind::Other: throw XmlValueError("cannot write a value of type " + t.shortName + " as XML");
  }
}

void ReadEntriesAt(const ValueType& t, const pugi::xml_node& e, void* dict, const std::string& where, int depth) {
  t.dictClear(dict);
  pugi::xml_node child = e.first_child();
  auto nextElement = [](pugi::xml_node n) {
    while (n && n.type() != pugi::node_element) n = n.next_sibling();
    return n;
  };
  child = nextElement(child);
  size_t i = 0;
  while (child) {
    // Elements are taken two at a time; an odd count fails at the last key, by which time the
    // earlier pairs are already in the dictionary.
    pugi::xml_node valueNode = nextElement(child.next_sibling());
    std::string at = where + "[" + std::to_string(i++) + "]";
    if (!valueNode) Fail(at, "a key without a value");
    std::shared_ptr<void> k = t.Key().make();
    std::shared_ptr<void> v = t.Element().make();
    Read(t.Key(), child, k.get(), at + ".key", depth + 1);
    Read(t.Element(), valueNode, v.get(), at + ".value", depth + 1);
    if (!t.dictInsert(dict, k.get(), v.get())) Fail(at, "repeated key");
    child = nextElement(valueNode.next_sibling());
  }
}

void Read(const ValueType& t, const pugi::xml_node& e, void* p, const std::string& where, int depth) {
  if (depth > kMaxDepth) Fail(where, "elements nest too deeply");
  switch (t.kind) {
    case Kind::Bool: {
      std::string s = Trimmed(e.child_value());
      if (s == "true" || s == "1") *static_cast<bool*>(p) = true;
      else if (s == "false" || s == "0") *static_cast<bool*>(p) = false;
      else Fail(where, "\"" + s + "\" is not a boolean");
      return;
    }
    case Kind::Int32:
      t.SetInteger(p, ParseInteger(Trimmed(e.child_value()), where, std::numeric_limits<int32_t>::min(),
                                   std::numeric_limits<int32_t>::max()));
      return;
    case Kind::Int64:
      t.SetInteger(p, ParseInteger(Trimmed(e.child_value()), where, std::numeric_limits<int64_t>::min(),
                                   std::numeric_limits<int64_t>::max()));
      return;
    case Kind::Float:
    case Kind::Double: t.SetNumber(p, ParseFloating(Trimmed(e.child_value()), where)); return;
    case Kind::Text:
      if (e.attribute("xsi:nil").as_bool()) {
        t.SetText(p, std::nullopt);
        return;
      }
      // Taken untrimmed, unlike numbers, booleans and enumerations: spaces at either end are part
      // of the text.
      t.SetText(p, std::string(e.child_value()));
      return;
    case Kind::Enum: {
      std::string s = Trimmed(e.child_value());
      if (auto v = t.enumInfo().ValueOf(s)) {
        t.setEnum(p, *v);
      } else {
        t.setEnum(p, ParseInteger(s, where, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
      }
      return;
    }
    case Kind::Record:
      // Looked up by field name, so the order of child elements does not matter, unknown elements
      // are ignored and, of several with one name, the first counts. A field without an element
      // keeps its current value, and that includes a missing text that Write left out.
      for (const Field& f : t.Record().fields) {
        pugi::xml_node child = e.child(f.name.c_str());
        if (child) Read(*f.type, child, f.Ptr(p), where + "." + f.name, depth + 1);
      }
      return;
    case Kind::List: {
      t.listClear(p);
      size_t i = 0;
      for (pugi::xml_node child : e.children()) {
        if (child.type() != pugi::node_element) continue;
        // The item is appended first and then filled in place. The index counts elements only, so
        // the third item of a field items in Save is reported as Save.items[2].
        Read(t.Element(), child, t.listAppend(p), where + "[" + std::to_string(i++) + "]", depth + 1);
      }
      return;
    }
    case Kind::Dict: ReadEntriesAt(t, e, p, where, depth); return;
    case Kind::Other: Fail(where, "a value of type " + t.shortName + " cannot be read from XML");
  }
}

}  // namespace

std::string ElementName(const ValueType& t) {
  switch (t.kind) {
    case Kind::Bool: return "boolean";
    case Kind::Int32: return "int";
    case Kind::Int64: return "long";
    case Kind::Float: return "float";
    case Kind::Double: return "double";
    case Kind::Text: return "string";
    case Kind::Enum: return t.enumInfo().simpleName;
    case Kind::Record: return t.Record().simpleName;
    case Kind::List: {
      std::string item = ElementName(t.Element());
      // A nested list builds its name from the inside: a list of lists of int goes from int to
      // ArrayOfInt to ArrayOfArrayOfInt. The cast is needed because toupper is undefined for
      // negative char values.
      if (!item.empty()) item[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(item[0])));
      return "ArrayOf" + item;
    }
    case Kind::Dict: return "SerializerDictionary";
    case Kind::Other: break;
  }
  return t.shortName;
}

void WriteContent(const ValueType& type, const void* value, pugi::xml_node element) { Write(type, value, element, 0); }
void ReadContent(const ValueType& type, const pugi::xml_node& element, void* value, const std::string& where) {
  Read(type, element, value, where, 0);
}
// Goes straight to the dictionary helper without looking at the kind, so dictType must describe a
// dictionary.
void WriteEntries(const ValueType& dictType, const void* dict, pugi::xml_node element) {
  WriteEntriesAt(dictType, dict, element, 0);
}
void ReadEntries(const ValueType& dictType, const pugi::xml_node& element, void* dict, const std::string& where) {
  ReadEntriesAt(dictType, element, dict, where, 0);
}

}  // namespace MyFramework::xml
