#pragma once

#include <QColor>
#include <QWidget>

// A percentage bar (0..100) with its figure, no border. setProgress() holds values
// above 100 at 100 and below 0 at 0.
class Gauge : public QWidget
{
    Q_OBJECT
public:
    explicit Gauge(QWidget* parent = nullptr);

    int progress() const;
    void setProgress(int percent);

    void setBarColor(const QColor& color);
    void setBackgroundColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_progress = 0;
    QColor m_barColor = QColor(0, 0, 128);
    QColor m_backgroundColor = Qt::lightGray;
};
