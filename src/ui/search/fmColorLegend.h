#pragma once
// The colour legend: a small tool window that explains the row colours of a
// list, one line per colour with a coloured square and a description.
//
//   legend = new TfrmColorLegend(this);
//   legend->AddItem("Field Interview", QColor(0, 255, 0), {});
//   legend->show();                       // modeless; OK or Esc hides it again
//
// Lines appear in the order added, top down, 32 pixels each; the window's
// height follows the number of lines and its width grows to fit the longest
// description.

#include "widgets/uiThemeSupport.h"

#include <QColor>
#include <QFlags>
#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;

// The style of a text: any of bold, italic, underline and strike-out.
enum TFontStyle { fsBold = 0x1, fsItalic = 0x2, fsUnderline = 0x4, fsStrikeOut = 0x8 };
Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFontStyles)

// One line of the legend: a 16 x 16 coloured square at (16, 8) and the
// description at (39, 9), sized to its text; 32 pixels high.  An invalid
// QColor means no colour: the square is hidden.  Ampersands in the
// description are shown as they are.
class TVhLegendPanel : public QFrame {
    Q_OBJECT

public:
    TVhLegendPanel(QWidget* owner, const QString& ADescription, const QColor& AColor, TFontStyles AFontStyle);

    QColor ItemColor() const { return FItemColor; }
    void SetItemColor(const QColor& color);
    QString ItemDescription() const;
    void SetItemDescription(const QString& description);
    TFontStyles ItemFontStyle() const { return FItemFontStyle; }
    void SetItemFontStyle(TFontStyles style);
    // The description's left edge + its width + the left edge again, so that
    // the right margin equals the left one.
    int ItemDescriptionWidth() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void FitDescription();

    QFrame* shpColorBox = nullptr;
    QLabel* lblDescription = nullptr;

    QColor FItemColor;
    TFontStyles FItemFontStyle;
};

class TfrmColorLegend : public TKorThemeForm {
    Q_OBJECT

public:
    explicit TfrmColorLegend(QWidget* parent = nullptr);
    ~TfrmColorLegend() override;

    // Adds one line below the others; the window becomes as high as the
    // button panel + 32 per line + 8, and wide enough for the new line.
    TVhLegendPanel* AddItem(const QString& ADescription, const QColor& AColor, TFontStyles AFontStyle = {});
    int ItemCount() const { return iItemCount; }

    // Showing the window the first time centres it on the program's main
    // window (the screen when there is none); later it shows where it was.
    void setVisible(bool visible) override;

protected:
    void changeEvent(QEvent* event) override;

private:
    QWidget* pnlLegend = nullptr;
    QWidget* pnlButtons = nullptr;
    QPushButton* btnClose = nullptr;

    void SetClientSize(int width, int height);
    void CenterOnMainWindow();

    int iItemCount = 0;
    bool FPlaced = false;
};
