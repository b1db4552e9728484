/*
 * Refreshes the port list as the popup opens: discovery works on a copy of the entries, the
 * selection is found again by text, and listeners hear of it only if its index moved.
 */
#include "portcombobox.h"

#include "portnames.h"

namespace telvora::selftest {

PortComboBox::PortComboBox(QWidget* parent) : QComboBox(parent), m_discover(&ports::discoverPorts)
{
    setEditable(false);
}

void PortComboBox::ComboPortDropDown()
{
    QStringList list;
    for (int i = 0; i < count(); ++i)
        list << itemText(i);
    m_discover(list);
    const QString selected = currentText();
    const int oldIndex = currentIndex();
    {
        // Blocked because clear() and addItems() would report passing selections; a port that is
        // gone ends at index -1.
        const QSignalBlocker blocker(this);
        clear();
        addItems(list);
        setCurrentIndex(list.indexOf(selected));
    }
    if (currentIndex() != oldIndex)
        emit currentIndexChanged(currentIndex());
}

void PortComboBox::showPopup()
{
    ComboPortDropDown();
    QComboBox::showPopup();
}

} // namespace telvora::selftest
