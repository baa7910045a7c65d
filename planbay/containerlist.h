#pragma once
// A check-box list of container names (the scheme editor's 适用容器 lists):
// the names and their ticks in two arrays behind a list view, so that a list
// of thousands of names costs two arrays and not thousands of items.
#include <QAbstractListModel>
#include <QListView>
#include <QStringList>
#include <vector>

namespace planbay {

class ContainerListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // Replaces the entries (ticks in the same order; missing ones unticked).
    void setEntries(const QStringList& names, const QList<bool>& ticks);
    // Every row as wide as this (the width the list scrolls over).
    void setRowWidth(int width, int height);

    int count() const { return int(m_names.size()); }
    const QString& text(int row) const { return m_names[row]; }
    bool ticked(int row) const { return m_ticks[size_t(row)] != 0; }
    int tickedCount() const { return m_tickedCount; }
    // Sets one tick; a change emits dataChanged (the list's click handling).
    void setTicked(int row, bool on);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QStringList m_names;
    std::vector<char> m_ticks;
    int m_tickedCount = 0;
    QSize m_rowSize;
};

class ContainerList : public QListView {
    Q_OBJECT
public:
    explicit ContainerList(QWidget* parent = nullptr);
    ContainerListModel* entries() const { return m_model; }
    int count() const { return m_model->count(); }
    QStringList texts() const;

private:
    ContainerListModel* m_model;
};

} // namespace planbay
