#pragma once

#include "verification/ProtocolCursors.h"
#include "verification/VrProtocolData.h"

#include <QHash>
#include <QVector>

namespace QXlsx {
class Document;
}

// Markers found by their text: at each "&" the longest whole marker of the table is taken.
class VrMarkerTable {
public:
    explicit VrMarkerTable(const QVector<VrProtocolMarker> &markers);
    // Replaces every whole marker in text; the replacement texts are not searched again.
    QString replace(const QString &text) const;

private:
    // The marker that stands whole at pos; null when none does.
    const VrProtocolMarker *at(const QString &text, int pos) const;

    QVector<VrProtocolMarker> m_markers;
    QMultiHash<uint, int> m_byHash; // index into m_markers by the hash of the marker
    QVector<int> m_lengths;         // lengths of the markers, longest first
};

// Fills the verification protocol from its template: sheet markers, text and list markers
// (first pass) and the value markers of the points (second pass).
class VrProtocolFiller {
public:
    VrProtocolFiller(const VrProtocolData &data, ProtocolCursors &cursors);

    // Looks at the whole template before any sheet is filled: where no cell has a place for the
    // margin coefficient and the verdicts applied one other than 1, the verdict names it.
    void start(QXlsx::Document &doc);
    // False when the sheet is marked for removal and must not be filled.
    bool prepareVerificationSheet(QXlsx::Document &doc, int index, const QString &name);
    void fillVerificationText(QXlsx::Document &doc, int row, int column);
    void fillVerificationValue(QXlsx::Document &doc, int row, int column);
    void removeMarkedSheets(QXlsx::Document &doc);

    // Replaces every whole marker of the table in text, the longest one first where markers
    // share a beginning; the replacement texts are not searched again.
    static QString replaceMarkers(const QString &text, const QVector<VrProtocolMarker> &markers);

private:
    QVector<VrProtocolMarker> textMarkers(bool marginBesideVerdict = false) const;
    void applyListMarker(QXlsx::Document &doc, const QString &marker, int row);

    const VrProtocolData &m_data;
    ProtocolCursors &m_cursors;
    bool m_allPass;
    // A point without a verdict: the protocol gives none (no certificate, no notice).
    bool m_hasVerdict;
    QVector<int> m_marked;
    // The fixed markers and then the parameter markers, made once for the whole run.
    VrMarkerTable m_markers;
};

// True when a text cell of any sheet of the template holds the margin coefficient's marker.
bool templateHasMarginPlace(QXlsx::Document &doc);
