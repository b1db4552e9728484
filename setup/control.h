#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace telvora::setup {

/// The state of one named control of the window, without a widget: enabled, text (an edit
/// box's text or a button's caption), and for drop-down lists the items and the item index.
/// Like the toolkit, writing a text equal to the current one is no change and raises nothing.
class Control final : public QObject {
    Q_OBJECT
public:
    explicit Control(const QString& name, QObject* parent = nullptr) : QObject(parent)
    {
        setObjectName(name);
    }

    QString name() const { return objectName(); }

    bool enabled() const { return m_enabled; }
    void setEnabled(bool on)
    {
        if (on == m_enabled)
            return;
        m_enabled = on;
        emit enabledChanged();
    }

    const QString& text() const { return m_text; }
    /// Raises `textChanged` (and through it the change rule) only when the text really changes.
    void setText(const QString& text)
    {
        if (text == m_text)
            return;
        m_text = text;
        emit textChanged();
    }

    const QStringList& items() const { return m_items; }
    void setItems(const QStringList& items)
    {
        if (items == m_items)
            return;
        m_items = items;
        emit itemsChanged();
        if (m_itemIndex >= m_items.size()) {
            m_itemIndex = -1;
            emit itemIndexChanged();
        }
    }

    /// -1 = nothing selected.
    int itemIndex() const { return m_itemIndex; }
    void setItemIndex(int index)
    {
        if (index < -1 || index >= m_items.size())
            index = -1;
        if (index == m_itemIndex)
            return;
        m_itemIndex = index;
        emit itemIndexChanged();
    }
    /// The text of the selected item, empty when none is selected.
    QString itemText() const { return m_itemIndex >= 0 ? m_items.at(m_itemIndex) : QString(); }

signals:
    void enabledChanged();
    void textChanged();
    void itemsChanged();
    void itemIndexChanged();

private:
    bool m_enabled = true;
    QString m_text;
    QStringList m_items;
    int m_itemIndex = -1;
};

} // namespace telvora::setup
