#pragma once

#include <QHash>
#include <QPixmap>
#include <QWidget>

#include <vector>

namespace telvora::widgets {

/// One line of text that repaints itself on a change and never asks the window for a new
/// layout, as a QLabel would at every new text. It is laid out in pieces, each laid out once
/// and kept (a digit is a piece of its own), and a new text repaints only the pieces that
/// changed or moved: a count that changes several times a second costs the drawing of its
/// changed digits, not of the line. A narrow line is cut after a word and ends in an
/// ellipsis. The text is also the widget's accessible name.
class TextLine final : public QWidget {
public:
    explicit TextLine(QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    /// A piece of a word where it stands.
    struct Piece {
        QString string;
        QPixmap image;
        QRectF rect;
        qsizetype at = -1; ///< where a digit's piece is in the text; -1 for other pieces
    };
    /// A piece laid out and drawn once: a repaint copies its picture, which costs a fraction
    /// of drawing its glyphs again.
    struct Measured {
        QPixmap image;
        qreal width = 0;
    };

    std::vector<Piece> layOut();
    bool replaceDigits(const QString& text);
    Measured measured(const QString& string);
    void measureDigits();

    QString m_text;
    std::vector<Piece> m_pieces;
    /// For each character of the text, the piece that shows it when it is a digit; else -1.
    std::vector<int> m_digitPieces;
    QHash<QString, Measured> m_texts;
    /// All ten digits are as wide as each other, as in most fonts: a count that only changes
    /// its digits moves nothing.
    bool m_evenDigits = false;
};

} // namespace telvora::widgets
