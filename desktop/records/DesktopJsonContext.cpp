/*
 * Turns the desktop's records into compact JSON text and back. Each record has a writer that
 * appends to a string and a reader that fills a default record from a parsed tree; the two sides
 * agree only through the member names spelled out in both. Serialize and Deserialize wrap such a
 * pair and deal with absent values, and Entry binds them into the JsonTypeInfo that the context's
 * constructor stores. Errors travel as exceptions, so a failed read yields no record.
 */
#include "desktop/records/DesktopJsonContext.h"

#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "core/errors/Errors.h"
#include "core/json/Json.h"
#include "core/json/JsonRead.h"

namespace tavlin {

namespace {

using json::Json;

// ---- writing ----------------------------------------------------------------------------------

// Members separated by commas, each as "Name":value.
class ObjectWriter {
public:
    // The constructor opens the object and the destructor closes it, so the text is complete only
    // once the writer has gone out of scope. Nested writers can share one buffer because the inner
    // one ends before the outer adds its next member.
    explicit ObjectWriter(std::string& out) : out_(out) { out_ += '{'; }
    ~ObjectWriter() { out_ += '}'; }
    ObjectWriter(const ObjectWriter&) = delete;
    ObjectWriter& operator=(const ObjectWriter&) = delete;

    // Hands back the buffer for the value, and the caller must append exactly one value before the
    // next call. Names go in unescaped, so they must hold no quotes or backslashes. Name("A") with
    // 1, then Name("B") with 2, builds {"A":1,"B":2}.
    std::string& Name(const char* name) {
        if (!first_) out_ += ',';
        first_ = false;
        out_ += '"';
        out_ += name;
        out_ += "\":";
        return out_;
    }

private:
    std::string& out_;
    bool first_ = true;
};

// Plain ASCII passes; everything else, and the characters that are unsafe inside HTML, become \u
// escapes of their UTF-16 code units, so that the text can be embedded anywhere without a second pass.
void WriteText(std::string& out, const std::optional<QString>& text) {
    // No value becomes null and an empty string becomes "", so the two stay apart in the text.
    if (!text) {
        out += "null";
        return;
    }
    out += '"';
    for (const QChar ch : *text) {
        const char16_t c = ch.unicode();
        switch (c) {
            case u'\\': out += "\\\\"; continue;
            case u'\b': out += "\\b"; continue;
            case u'\f': out += "\\f"; continue;
            case u'\n': out += "\\n"; continue;
            case u'\r': out += "\\r"; continue;
            case u'\t': out += "\\t"; continue;
            default: break;
        }
        if (c >= 0x20 && c < 0x7F && std::strchr("<>&'\"+`", static_cast<char>(c)) == nullptr) {
            out += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
            out += escape;
        }
    }
    out += '"';
}

void WriteNumber(std::string& out, double value) { out += json::FormatNumber(value); }
void WriteInt(std::string& out, std::int32_t value) { out += std::to_string(value); }
void WriteBool(std::string& out, bool value) { out += value ? "true" : "false"; }
// Stores the number, not the name, so renumbering an enum member changes the meaning of text
// already stored.
template <typename E>
void WriteEnum(std::string& out, E value) {
    WriteInt(out, static_cast<std::int32_t>(value));
}

// ISO 8601 by the value's kind: Z for UTC, the zone offset for local, nothing for unspecified; the
// fraction of the second only when there is one, without trailing zeros.
void WriteDate(std::string& out, const DateTime& value) {
    // The positions below rely on this fixed layout: 19 characters up to the seconds, a dot, seven
    // digits, then the zone part from index 27. A tail of :00.2500000Z comes out as :00.25Z, and a
    // fraction of all zeros loses its dot too.
    const std::string full = value.ToRoundTripString();  // yyyy-MM-ddTHH:mm:ss.fffffff[Z|+hh:mm]
    std::string fraction = full.substr(20, 7);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    out += '"';
    out.append(full, 0, 19);
    if (!fraction.empty()) {
        out += '.';
        out += fraction;
    }
    out.append(full, 27);
    out += '"';
}

// The order of these calls is the order of the members in the text. A field added to the record
// needs a line here and one in ReadChartDrawing under the same name; without the second, the
// stored value is ignored on reading and the default returns.
void WriteChartDrawing(std::string& out, const ChartDrawing& d) {
    ObjectWriter o(out);
    WriteInt(o.Name("Type"), d.Type);
    WriteDate(o.Name("T1"), d.T1);
    WriteNumber(o.Name("P1"), d.P1);
    WriteDate(o.Name("T2"), d.T2);
    WriteNumber(o.Name("P2"), d.P2);
    WriteNumber(o.Name("Thickness"), d.Thickness);
    WriteText(o.Name("Label"), d.Label);
    WriteText(o.Name("ColorHex"), d.ColorHex);
    WriteEnum(o.Name("LineStyle"), d.LineStyle);
}

// The anchors are named V1 and V2 instead of P1 and P2, and there is no Label, so this form and
// the chart drawing's are not interchangeable.
void WritePaneDrawing(std::string& out, const PaneDrawing& d) {
    ObjectWriter o(out);
    WriteInt(o.Name("Type"), d.Type);
    WriteDate(o.Name("T1"), d.T1);
    WriteNumber(o.Name("V1"), d.V1);
    WriteDate(o.Name("T2"), d.T2);
    WriteNumber(o.Name("V2"), d.V2);
    WriteNumber(o.Name("Thickness"), d.Thickness);
    WriteText(o.Name("ColorHex"), d.ColorHex);
    WriteEnum(o.Name("LineStyle"), d.LineStyle);
}

void WriteOverlaySpec(std::string& out, const OverlaySpec& s) {
    ObjectWriter o(out);
    WriteEnum(o.Name("Kind"), s.Kind);
    WriteInt(o.Name("Period"), s.Period);
    WriteNumber(o.Name("Std"), s.Std);
    WriteText(o.Name("Color"), s.Color);
    WriteText(o.Name("Tf"), s.Tf);
}

void WriteOscSpec(std::string& out, const OscSpec& s) {
    ObjectWriter o(out);
    WriteEnum(o.Name("Kind"), s.Kind);
    WriteInt(o.Name("P1"), s.P1);
    WriteInt(o.Name("P2"), s.P2);
    WriteInt(o.Name("P3"), s.P3);
    WriteText(o.Name("Tf"), s.Tf);
    WriteEnum(o.Name("RsiTrigger"), s.RsiTrigger);
    WriteText(o.Name("Color"), s.Color);
}

// The element writer is a template argument, so an instance has the plain signature that Serialize
// expects and a list can be a root value.
template <typename T, void (*WriteOne)(std::string&, const T&)>
void WriteList(std::string& out, const std::vector<T>& list) {
    out += '[';
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0) out += ',';
        WriteOne(out, list[i]);
    }
    out += ']';
}

template <typename T, void (*WriteOne)(std::string&, const T&)>
void WriteOptionalList(std::string& out, const std::optional<std::vector<T>>& list) {
    if (list) {
        WriteList<T, WriteOne>(out, *list);
    } else {
        out += "null";
    }
}

void WriteIndicatorPrefs(std::string& out, const IndicatorPrefs& p) {
    ObjectWriter o(out);
    WriteInt(o.Name("Version"), p.Version);
    WriteOptionalList<OverlaySpec, WriteOverlaySpec>(o.Name("Overlays"), p.Overlays);
    WriteOptionalList<OscSpec, WriteOscSpec>(o.Name("Oscillators"), p.Oscillators);
}

void WriteWindowBounds(std::string& out, const WindowBounds& b) {
    ObjectWriter o(out);
    WriteInt(o.Name("X"), b.X);
    WriteInt(o.Name("Y"), b.Y);
    WriteInt(o.Name("W"), b.W);
    WriteInt(o.Name("H"), b.H);
    WriteBool(o.Name("Maximized"), b.Maximized);
}

// ---- reading ----------------------------------------------------------------------------------

std::string Quoted(std::string_view name) { return "'" + std::string(name) + "'"; }

// Each record reader calls this before looking up members, so an array or a number in place of a
// record ends the read with an error naming what was expected.
void RequireObject(const Json& node, const char* what) {
    if (!node.is_object()) throw JsonFormatError(std::string("Expected a JSON object for ") + what + ".");
}

// A JSON null overwrites the field with no value; a missing member never gets here and leaves the
// default in place.
std::optional<QString> ReadText(const Json& value, std::string_view name) {
    const auto text = json::ReadStringOrNull(value, name);
    if (!text) return std::nullopt;
    return QString::fromStdString(*text);
}

// Only the JSON literals are taken; 0, 1 and a quoted "true" are refused.
bool ReadBool(const Json& value, std::string_view name) {
    if (!value.is_boolean()) throw JsonFormatError("The JSON member " + Quoted(name) + " must be true or false.");
    return value.get<bool>();
}

// The number isn't checked against the named members, so an unknown one such as 99 passes through
// and is written back unchanged; code that switches on the value must allow for that.
template <typename E>
E ReadEnum(const Json& value, std::string_view name) {
    return static_cast<E>(json::ReadInt32(value, name));
}

DateTime ReadDate(const Json& value, std::string_view name) {
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (const auto parsed = DateTime::TryParseIso8601(text)) {
            // A zone offset other than Z names a local time; Z names UTC; no designator keeps the wall clock.
            const auto time = text.find('T');
            // The search starts at the T because the hyphens of the date would otherwise count as
            // an offset. A time with +02:00 is converted to local time; one ending in Z or in
            // nothing is returned as parsed.
            if (time != std::string::npos && text.find_first_of("+-", time) != std::string::npos) {
                return parsed->ToLocalTime();
            }
            return *parsed;
        }
    }
    throw JsonFormatError("The JSON member " + Quoted(name) + " must be an ISO 8601 date-time text.");
}

// Starts from a default record and overwrites just the members that are present, so {} gives a
// record of defaults. A present member of the wrong type throws, which discards the whole record.
ChartDrawing ReadChartDrawing(const Json& node) {
    RequireObject(node, "a chart drawing");
    ChartDrawing d;
    if (const Json* m = json::FindMember(node, "Type")) d.Type = json::ReadInt32(*m, "Type");
    if (const Json* m = json::FindMember(node, "T1")) d.T1 = ReadDate(*m, "T1");
    if (const Json* m = json::FindMember(node, "P1")) d.P1 = json::ReadDouble(*m, "P1");
    if (const Json* m = json::FindMember(node, "T2")) d.T2 = ReadDate(*m, "T2");
    if (const Json* m = json::FindMember(node, "P2")) d.P2 = json::ReadDouble(*m, "P2");
    if (const Json* m = json::FindMember(node, "Thickness")) d.Thickness = json::ReadDouble(*m, "Thickness");
    if (const Json* m = json::FindMember(node, "Label")) d.Label = ReadText(*m, "Label");
    if (const Json* m = json::FindMember(node, "ColorHex")) d.ColorHex = ReadText(*m, "ColorHex");
    if (const Json* m = json::FindMember(node, "LineStyle")) d.LineStyle = ReadEnum<DrawLineStyle>(*m, "LineStyle");
    return d;
}

PaneDrawing ReadPaneDrawing(const Json& node) {
    RequireObject(node, "a pane drawing");
    PaneDrawing d;
    if (const Json* m = json::FindMember(node, "Type")) d.Type = json::ReadInt32(*m, "Type");
    if (const Json* m = json::FindMember(node, "T1")) d.T1 = ReadDate(*m, "T1");
    if (const Json* m = json::FindMember(node, "V1")) d.V1 = json::ReadDouble(*m, "V1");
    if (const Json* m = json::FindMember(node, "T2")) d.T2 = ReadDate(*m, "T2");
    if (const Json* m = json::FindMember(node, "V2")) d.V2 = json::ReadDouble(*m, "V2");
    if (const Json* m = json::FindMember(node, "Thickness")) d.Thickness = json::ReadDouble(*m, "Thickness");
    if (const Json* m = json::FindMember(node, "ColorHex")) d.ColorHex = ReadText(*m, "ColorHex");
    if (const Json* m = json::FindMember(node, "LineStyle")) d.LineStyle = ReadEnum<DrawLineStyle>(*m, "LineStyle");
    return d;
}

OverlaySpec ReadOverlaySpec(const Json& node) {
    RequireObject(node, "an overlay");
    OverlaySpec s;
    if (const Json* m = json::FindMember(node, "Kind")) s.Kind = ReadEnum<OverlayKind>(*m, "Kind");
    if (const Json* m = json::FindMember(node, "Period")) s.Period = json::ReadInt32(*m, "Period");
    if (const Json* m = json::FindMember(node, "Std")) s.Std = json::ReadDouble(*m, "Std");
    // A missing Color keeps the struct's default #2196f3, while an explicit null clears it.
    if (const Json* m = json::FindMember(node, "Color")) s.Color = ReadText(*m, "Color");
    if (const Json* m = json::FindMember(node, "Tf")) s.Tf = ReadText(*m, "Tf");
    return s;
}

OscSpec ReadOscSpec(const Json& node) {
    RequireObject(node, "an oscillator");
    OscSpec s;
    if (const Json* m = json::FindMember(node, "Kind")) s.Kind = ReadEnum<OscKind>(*m, "Kind");
    if (const Json* m = json::FindMember(node, "P1")) s.P1 = json::ReadInt32(*m, "P1");
    if (const Json* m = json::FindMember(node, "P2")) s.P2 = json::ReadInt32(*m, "P2");
    if (const Json* m = json::FindMember(node, "P3")) s.P3 = json::ReadInt32(*m, "P3");
    if (const Json* m = json::FindMember(node, "Tf")) s.Tf = ReadText(*m, "Tf");
    if (const Json* m = json::FindMember(node, "RsiTrigger")) s.RsiTrigger = ReadEnum<RsiTriggerMode>(*m, "RsiTrigger");
    if (const Json* m = json::FindMember(node, "Color")) s.Color = ReadText(*m, "Color");
    return s;
}

// Null elements carry nothing and are left out: the lists hold records by value.
template <typename T, T (*ReadOne)(const Json&)>
std::vector<T> ReadList(const Json& node, const char* what) {
    if (!node.is_array()) throw JsonFormatError(std::string("Expected a JSON array of ") + what + ".");
    // The limit counts null elements too and is checked before memory is reserved: 10,000 elements
    // pass, 10,001 are refused.
    if (node.size() > DesktopJsonContext::MaxListLength) {
        throw JsonFormatError(std::string("The list of ") + what + " holds more than " +
                              std::to_string(DesktopJsonContext::MaxListLength) + " elements.");
    }
    std::vector<T> list;
    list.reserve(node.size());
    for (const Json& element : node) {
        // [null, {}] gives a list of one default record, so positions in the result can differ
        // from those in the text.
        if (!element.is_null()) list.push_back(ReadOne(element));
    }
    return list;
}

// This wrapper and the three below fix the wording used in errors and leave a function of one
// argument, the shape Entry requires of a reader.
std::vector<ChartDrawing> ReadChartDrawings(const Json& node) {
    return ReadList<ChartDrawing, ReadChartDrawing>(node, "chart drawings");
}
std::vector<PaneDrawing> ReadPaneDrawings(const Json& node) {
    return ReadList<PaneDrawing, ReadPaneDrawing>(node, "pane drawings");
}
std::vector<OverlaySpec> ReadOverlaySpecs(const Json& node) {
    return ReadList<OverlaySpec, ReadOverlaySpec>(node, "overlays");
}
std::vector<OscSpec> ReadOscSpecs(const Json& node) { return ReadList<OscSpec, ReadOscSpec>(node, "oscillators"); }

IndicatorPrefs ReadIndicatorPrefs(const Json& node) {
    RequireObject(node, "an indicator setup");
    IndicatorPrefs p;
    if (const Json* m = json::FindMember(node, "Version")) p.Version = json::ReadInt32(*m, "Version");
    if (const Json* m = json::FindMember(node, "Overlays")) {
        // Three cases stay distinct: a missing member keeps the struct's empty list, null gives no
        // list, and an array gives its records. Oscillators below works the same way.
        p.Overlays = m->is_null() ? std::nullopt : std::optional(ReadOverlaySpecs(*m));
    }
    if (const Json* m = json::FindMember(node, "Oscillators")) {
        p.Oscillators = m->is_null() ? std::nullopt : std::optional(ReadOscSpecs(*m));
    }
    return p;
}

WindowBounds ReadWindowBounds(const Json& node) {
    RequireObject(node, "window bounds");
    WindowBounds b;
    if (const Json* m = json::FindMember(node, "X")) b.X = json::ReadInt32(*m, "X");
    if (const Json* m = json::FindMember(node, "Y")) b.Y = json::ReadInt32(*m, "Y");
    if (const Json* m = json::FindMember(node, "W")) b.W = json::ReadInt32(*m, "W");
    if (const Json* m = json::FindMember(node, "H")) b.H = json::ReadInt32(*m, "H");
    if (const Json* m = json::FindMember(node, "Maximized")) b.Maximized = ReadBool(*m, "Maximized");
    return b;
}

// ---- entries ----------------------------------------------------------------------------------

template <typename T, void (*WriteNode)(std::string&, const T&)>
std::string Serialize(const std::optional<T>& value) {
    if (!value) return "null";
    std::string out;
    WriteNode(out, *value);
    return out;
}

// Null is handled here because the record and list readers accept only an object or an array.
// Callers have three outcomes to tell apart: a value, nothing, and an exception.
template <typename T, T (*ReadNode)(const Json&)>
std::optional<T> Deserialize(std::string_view text) {
    // The parser would stop at a NUL and take what came before it for the whole text.
    if (text.find('\0') != std::string_view::npos) throw JsonFormatError("The text is not valid JSON: it holds a NUL.");
    const Json root = json::Parse(text);
    if (root.is_null()) return std::nullopt;
    return ReadNode(root);
}

template <typename T, void (*WriteNode)(std::string&, const T&), T (*ReadNode)(const Json&)>
constexpr JsonTypeInfo<T> Entry() {
    return JsonTypeInfo<T>(&Serialize<T, WriteNode>, &Deserialize<T, ReadNode>);
}

}  // namespace

// The types are written as tavlin::ChartDrawing and so on because inside the class the plain names
// mean the data members. A new record type needs a member in the header and an entry here.
DesktopJsonContext::DesktopJsonContext()
    : ListChartDrawing(Entry<std::vector<tavlin::ChartDrawing>, WriteList<tavlin::ChartDrawing, WriteChartDrawing>,
                             ReadChartDrawings>()),
      ListPaneDrawing(Entry<std::vector<tavlin::PaneDrawing>, WriteList<tavlin::PaneDrawing, WritePaneDrawing>,
                            ReadPaneDrawings>()),
      IndicatorPrefs(Entry<tavlin::IndicatorPrefs, WriteIndicatorPrefs, ReadIndicatorPrefs>()),
      WindowBounds(Entry<tavlin::WindowBounds, WriteWindowBounds, ReadWindowBounds>()),
      ChartDrawing(Entry<tavlin::ChartDrawing, WriteChartDrawing, ReadChartDrawing>()),
      PaneDrawing(Entry<tavlin::PaneDrawing, WritePaneDrawing, ReadPaneDrawing>()),
      OverlaySpec(Entry<tavlin::OverlaySpec, WriteOverlaySpec, ReadOverlaySpec>()),
      OscSpec(Entry<tavlin::OscSpec, WriteOscSpec, ReadOscSpec>()),
      ListOverlaySpec(Entry<std::vector<tavlin::OverlaySpec>, WriteList<tavlin::OverlaySpec, WriteOverlaySpec>,
                            ReadOverlaySpecs>()),
      ListOscSpec(Entry<std::vector<tavlin::OscSpec>, WriteList<tavlin::OscSpec, WriteOscSpec>, ReadOscSpecs>()) {}

// Built on the first call; the language makes that happen once even when several threads arrive
// together.
const DesktopJsonContext& DesktopJsonContext::Default() {
    static const DesktopJsonContext context;
    return context;
}

}  // namespace tavlin
