#include "backup/forms/form_controls.h"

#include "ui/image_button.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

namespace dumpvakt {

namespace {
constexpr int kButtonHeight = 34;
}  // namespace

ImageButton* LinkLabel(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new ImageButton(parent);
    label->setObjectName(name);
    label->setText(text);
    label->setStyleSheet(QStringLiteral("color: navy; text-decoration: underline;"));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QPushButton* FormButton(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setMinimumHeight(kButtonHeight);
    return button;
}

void ShowCheckList(QListWidget* list, const QStringList& names, const QList<bool>& ticks) {
    if (list->count() != names.size()) {
        list->clear();
        for (const QString& name : names) {
            auto* item = new QListWidgetItem(name, list);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        }
    }
    for (int i = 0; i < names.size(); ++i) {
        QListWidgetItem* item = list->item(i);
        item->setText(names.at(i));
        item->setCheckState(ticks.value(i) ? Qt::Checked : Qt::Unchecked);
    }
}

void ShowDatabaseChoice(QComboBox* box, const QStringList& databases, const QString& current) {
    const QStringList entries = databases.isEmpty() ? QStringList{current} : databases;
    QStringList shown;
    for (int i = 0; i < box->count(); ++i) shown << box->itemText(i);
    if (shown != entries) {
        box->clear();
        box->addItems(entries);
    }
    box->setCurrentIndex(std::max<int>(0, entries.indexOf(current)));
}

}  // namespace dumpvakt
