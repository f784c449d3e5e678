#pragma once

#include <QString>
#include <QWidget>

namespace vt480 {

class ReadingStore;

// The trend window as the program knows it. The window itself, with the chart library it draws
// with, lives in a module of its own that the program loads when the operator first opens the
// trend, so that a console that never shows it never maps the charts; the program reaches it
// only through these calls.
class Trend : public QWidget
{
public:
    enum Span { OneMinute, TenMinutes, OneHour, Everything };

    using QWidget::QWidget;

    virtual void setSpan(Span span) = 0;
    // Redraws from the store now rather than at the next refresh.
    virtual void refresh() = 0;
    // Writes the readings as CSV; false with the reason when the file could not be written.
    virtual bool exportTo(const QString &path, QString *reason = nullptr) const = 0;
};

// What the module's one exported function is called and what it is: it makes a trend window over
// the store, a window of its own owned by the caller (parent, when given, closes it with itself).
inline constexpr char kMakeTrendSymbol[] = "vt480_make_trend";
using MakeTrendFunction = Trend *(*)(const ReadingStore &store, QWidget *parent);

} // namespace vt480
