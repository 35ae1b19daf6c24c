/*
 * Serves a two-level tree of titles and their chapters to Qt views. Rows are owned as unique_ptrs
 * in FTitles and in each title's Children, and every model index carries the raw node pointer, so
 * IndexOf finds a node's row by searching its siblings. Each change to a node goes through
 * RowChanged, which repaints all of its columns. Loops over many rows call the Pump hook before
 * each row and compare FGeneration, which Clear and TakeTitles bump, so a reload made during the
 * pump ends the loop before it touches the freed nodes. The focused row drives Choices, and the
 * Pick methods map list positions back to TTaskNode's special index values.
 */
#include "TaskListModel.h"

#include "AppContext.h"
#include "OutputFileName.h"
#include "TimeText.h"

namespace {

// The width of two is a minimum: 3 gives "Title03", 123 gives "Title123".
QString TitleName(int number) {
    return QStringLiteral("Title%1").arg(number, 2, 10, QLatin1Char('0'));
}

// "Title01, Title02 and Title03"
QString TitleNames(const std::vector<int>& numbers) {
    // One name comes back alone and two give "Title01 and Title02"; RelationToolTip calls this
    // only with a non-empty list.
    QStringList names;
    for (int number : numbers)
        names << TitleName(number);
    const QString last = names.takeLast();
    return names.isEmpty() ? last : names.join(", ") + " and " + last;
}

// The short tag after a title's text, and the tooltip that explains it.
QString RelationTag(const TTaskNode& node) {
    // SameAs wins when both relations are set; with neither, the tag is empty and CellText shows
    // DisplayText unchanged.
    if (node.SameAs != 0)
        return QStringLiteral("(same as %1)").arg(TitleName(node.SameAs));
    return node.PlaysTitles.empty() ? QString() : QStringLiteral("(play all)");
}

QString RelationToolTip(const TTaskNode& node) {
    if (node.SameAs != 0)
        return QStringLiteral("%1 plays the same video as %2: converting both gives the same file twice.")
            .arg(TitleName(node.Number), TitleName(node.SameAs));
    if (!node.PlaysTitles.empty())
        return QStringLiteral("%1 is a \"play all\" title: it plays %2 one after the other.")
            .arg(TitleName(node.Number), TitleNames(node.PlaysTitles));
    return {};
}

} // namespace

TTaskListModel::TTaskListModel(const TAppContext& context, QObject* parent)
    : QAbstractItemModel(parent), FContext(context) {}

TTaskListModel::~TTaskListModel() = default;

// The focus is reset inside the reset bracket, and the null focus is announced only after
// endResetModel, so listeners already see an empty model.
void TTaskListModel::Clear() {
    beginResetModel();
    ++FGeneration;
    FFocused = nullptr;
    FTitles.clear();
    endResetModel();
    emit FocusedRowChanged(nullptr);
}

// The swap empties FTitles inside the reset bracket; the chapters' Parent links stay valid because
// their titles move along with them.
std::vector<std::unique_ptr<TTaskNode>> TTaskListModel::TakeTitles() {
    beginResetModel();
    ++FGeneration;
    FFocused = nullptr;
    std::vector<std::unique_ptr<TTaskNode>> titles;
    titles.swap(FTitles);
    endResetModel();
    emit FocusedRowChanged(nullptr);
    return titles;
}

// The row is the current count, so the title is appended; a null Parent makes IndexOf search
// FTitles for it.
TTaskNode* TTaskListModel::AddTitle(std::unique_ptr<TTaskNode> title) {
    const int row = int(FTitles.size());
    beginInsertRows({}, row, row);
    title->Parent = nullptr;
    FTitles.push_back(std::move(title));
    endInsertRows();
    return FTitles.back().get();
}

// The title must already be in this model: IndexOf(title) supplies the parent index for the
// insertion.
TTaskNode* TTaskListModel::AddChapter(TTaskNode* title, std::unique_ptr<TTaskNode> chapter) {
    const int row = int(title->Children.size());
    beginInsertRows(IndexOf(title), row, row);
    chapter->Parent = title;
    title->Children.push_back(std::move(chapter));
    endInsertRows();
    return title->Children.back().get();
}

std::vector<TTaskNode*> TTaskListModel::Rows() const {
    std::vector<TTaskNode*> rows;
    for (const auto& title : FTitles) {
        rows.push_back(title.get());
        for (const auto& chapter : title->Children)
            rows.push_back(chapter.get());
    }
    return rows;
}

std::vector<TTaskNode*> TTaskListModel::CheckedRows() const {
    std::vector<TTaskNode*> rows;
    for (TTaskNode* node : Rows())
        if (node->Checked != 0)
            rows.push_back(node);
    return rows;
}

QString TTaskListModel::CellText(const TTaskNode& node, int column) const {
    switch (column) {
    case ColStart:
        // The bracket marks a trimmed range, e.g. CurStart 12 against FullStart 0 shows "[
        // 00:00:12"; the End column's " ]" works the same way.
        return node.CurStart != node.FullStart ? "[ " + node.CurStartText : node.CurStartText;
    case ColEnd:
        return node.CurEnd != node.FullEnd ? node.CurEndText + " ]" : node.CurEndText;
    case ColOutput: {
        // E.g. prefix "Show", OutputName "Title01" and extension ".mp4" give "Show-Title01.mp4";
        // with an empty prefix, no dash is added.
        const QString prefix = SafeFileNamePart(FContext.DVDInformation.OutputPrefix);
        const QString name = node.OutputName + FContext.OutputExt;
        return prefix.isEmpty() ? name : prefix + "-" + name;
    }
    case ColBlank:
        return {};
    default: {
        // The tag follows the title's name, ahead of the picture's details, so that the narrow Title column
        // still shows it.
        const QString tag = node.IsTitle() ? RelationTag(node) : QString();
        if (tag.isEmpty())
            return node.DisplayText;
        // With ShortName "Title02" and DisplayText "Title02 720x576", this gives "Title02 (same as
        // Title01) 720x576". An empty ShortName has size 0, so the tag goes first.
        const qsizetype name = node.DisplayText.startsWith(node.ShortName) ? node.ShortName.size() : 0;
        return name > 0 ? node.DisplayText.left(name) + " " + tag + node.DisplayText.mid(name)
                        : tag + " " + node.DisplayText;
    }
    }
}

// The value toggles between 0 and -1. The focus moves first, so the ChoicesChanged sent afterwards
// describes this row.
void TTaskListModel::ClickCheckBox(TTaskNode* node) {
    if (!node)
        return;
    SetFocusedRow(node);
    node->Checked = node->Checked == 0 ? -1 : 0;
    RowChanged(node);
    emit ChoicesChanged(Choices());
}

// Unlike ClickCheckBox, this neither moves the focus nor sends ChoicesChanged.
void TTaskListModel::SetChecked(TTaskNode* node, bool checked) {
    node->Checked = checked ? -1 : 0;
    RowChanged(node);
}

void TTaskListModel::RunCheckCommand(TCheckCommand command) {
    // Rows() is a snapshot of raw pointers; if the pump clears the list, those pointers are gone,
    // so the generation is checked before each node is touched.
    const unsigned generation = FGeneration;
    for (TTaskNode* node : Rows()) {
        DoPump();
        if (generation != FGeneration) // the list was cleared meanwhile
            return;
        switch (command) {
        case TCheckCommand::AllTitlesAndChapters:
            node->Checked = -1;
            break;
        case TCheckCommand::AllTitles:
            if (node->IsTitle())
                node->Checked = -1;
            break;
        case TCheckCommand::AllChapters:
            if (!node->IsTitle())
                node->Checked = -1;
            break;
        case TCheckCommand::UncheckAll:
            node->Checked = 0;
            break;
        }
        RowChanged(node);
    }
}

TTaskNode* TTaskListModel::CheckLongestTitle() {
    // A "play all" is longer than any title it plays, and a repeat as long as its first: check the longest
    // title of its own, and only where every title repeats others, the longest of all.
    TTaskNode* longest = nullptr;
    // The first pass skips every row whose ListOwner repeats others, which includes the chapters
    // of such a title. The strict > keeps the earliest row among equal lengths. E.g. title 1 at 20
    // s and a play-all title 2 at 45 s: the first pass picks title 1. With an empty list, both
    // passes find nothing, nothing is checked, and the result is null.
    for (bool ownOnly : {true, false}) {
        for (TTaskNode* node : Rows())
            if ((!ownOnly || !node->ListOwner().RepeatsOthers()) &&
                (!longest || node->FullLength > longest->FullLength))
                longest = node;
        if (longest)
            break;
    }
    if (longest)
        SetChecked(longest, true);
    return longest;
}

void TTaskListModel::SetFocusedRow(TTaskNode* node) {
    // Refocusing the same row sends nothing. A null focus sends FocusedRowChanged but not
    // ChoicesChanged.
    if (node == FFocused)
        return;
    FFocused = node;
    emit FocusedRowChanged(node);
    if (node)
        emit ChoicesChanged(Choices());
}

TChoiceLists TTaskListModel::Choices() const {
    TChoiceLists lists;
    if (!FFocused)
        return lists;
    // The lists come from the title (the ListOwner), but the indexes come from the focused row
    // itself, so a chapter can keep its own picks.
    const TTaskNode& owner = FFocused->ListOwner();
    lists.AudioTracks = owner.AudioTracks;
    lists.AudioLanguages = owner.AudioLanguages;
    lists.Subtitles = owner.Subtitles;
    for (int i = 1; i <= owner.AngleCount; ++i)
        lists.Angles << QString::number(i);
    lists.AudioIndex = FFocused->AudioIndex;
    lists.SubtitleIndex = FFocused->SubtitleIndex;
    // Every track, at the lists' ends: where the title has more than one audio track, or any subtitle.
    if (owner.AudioTracks.size() > 1) {
        if (lists.AudioIndex == TTaskNode::AllAudioTracks)
            lists.AudioIndex = int(lists.AudioTracks.size());
        lists.AudioTracks << kAllAudioTracksText;
        lists.AudioLanguages << QString();
    }
    // With 3 subtitles, KeepSubtitleTracks maps to 3 and TextSubtitleTracks to 4, in the order the
    // two entries are appended.
    if (owner.Subtitles.size() > 1) {
        if (lists.SubtitleIndex == TTaskNode::KeepSubtitleTracks)
            lists.SubtitleIndex = int(lists.Subtitles.size());
        lists.Subtitles << kSubtitleTracksText;
        if (lists.SubtitleIndex == TTaskNode::TextSubtitleTracks)
            lists.SubtitleIndex = int(lists.Subtitles.size());
        lists.Subtitles << kSubtitleTextText;
    }
    lists.AngleIndex = FFocused->AngleIndex;
    return lists;
}

// A choice on a title row goes to each of its chapters as well; one on a chapter stays there.
template <class F> void TTaskListModel::ApplyChoice(F assign) {
    // The focused row is assigned and repainted first; only a title then passes the choice on to
    // its chapters, checking the generation after each pump.
    TTaskNode* row = FFocused;
    if (!row)
        return;
    assign(*row);
    RowChanged(row);
    if (!row->IsTitle())
        return;
    const unsigned generation = FGeneration;
    for (size_t i = 0; i < row->Children.size(); ++i) {
        DoPump();
        if (generation != FGeneration) // the list was cleared meanwhile
            return;
        assign(*row->Children[i]);
    }
}

void TTaskListModel::PickAudio(int index) {
    // This reverses Choices: with 2 tracks, index 2 (the appended entry) becomes AllAudioTracks.
    // The index > 1 test matches the rule that the entry exists only for more than one track.
    if (FFocused && index == FFocused->ListOwner().AudioTracks.size() && index > 1)
        index = TTaskNode::AllAudioTracks;
    ApplyChoice([index](TTaskNode& n) { n.AudioIndex = n.AudioLanguageIndex = index; });
}

void TTaskListModel::PickSubtitle(int index) {
    // With 3 subtitles, position 3 becomes KeepSubtitleTracks and position 4 becomes
    // TextSubtitleTracks.
    if (FFocused && index == FFocused->ListOwner().Subtitles.size())
        index = TTaskNode::KeepSubtitleTracks;
    else if (FFocused && index == FFocused->ListOwner().Subtitles.size() + 1)
        index = TTaskNode::TextSubtitleTracks;
    ApplyChoice([index](TTaskNode& n) { n.SubtitleIndex = index; });
}

void TTaskListModel::PickAngle(int index) {
    ApplyChoice([index](TTaskNode& n) { n.AngleIndex = index; });
}

void TTaskListModel::RefreshTexts() {
    for (TTaskNode* node : Rows())
        RowChanged(node);
}

void TTaskListModel::SetTrimmedRange(TTaskNode* node, double start, double end) {
    node->CurStart = start;
    node->CurEnd = end;
    // The texts round to whole seconds, halves to even: 5.5 shows "00:00:06" and 4.5 shows
    // "00:00:04".
    node->CurStartText = SecondsToTimeText(start);
    node->CurEndText = SecondsToTimeText(end);
    RowChanged(node);
}

void TTaskListModel::SetTrimmedTexts(TTaskNode* node, const QString& startText, const QString& endText) {
    node->CurStartText = startText;
    node->CurEndText = endText;
    // A malformed text reads as -1 and is stored as such, next to the text as typed.
    node->CurStart = TimeTextToSeconds(startText);
    node->CurEnd = TimeTextToSeconds(endText);
    RowChanged(node);
}

void TTaskListModel::RowChanged(const TTaskNode* node) {
    // Every column is repainted, so the Start and End brackets and the Output name follow the
    // change.
    emit dataChanged(IndexOf(node, 0), IndexOf(node, ColumnCount - 1));
}

void TTaskListModel::DoPump() const {
    if (Pump)
        Pump();
}

// This is a linear search among the siblings; a node that is not in the model yields an invalid
// index.
QModelIndex TTaskListModel::IndexOf(const TTaskNode* node, int column) const {
    if (!node)
        return {};
    const auto& siblings = node->Parent ? node->Parent->Children : FTitles;
    for (size_t row = 0; row < siblings.size(); ++row)
        if (siblings[row].get() == node)
            return createIndex(int(row), column, const_cast<TTaskNode*>(node));
    return {};
}

// This relies on the index having been made by this model, whose internal pointer is always a
// TTaskNode.
TTaskNode* TTaskListModel::NodeOf(const QModelIndex& index) {
    return index.isValid() ? static_cast<TTaskNode*>(index.internalPointer()) : nullptr;
}

QModelIndex TTaskListModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= ColumnCount)
        return {};
    const TTaskNode* owner = NodeOf(parent);
    // An invalid parent selects the titles; a row past the end yields an invalid index.
    const auto& rows = owner ? owner->Children : FTitles;
    if (size_t(row) >= rows.size())
        return {};
    return createIndex(row, column, rows[size_t(row)].get());
}

void TTaskListModel::SetDamageText(const TTaskNode* node, const QString& text) {
    if (!node || node->DamageText == text)
        return;
    // Only the Output cell changes, for the two roles that read DamageText; an unchanged text
    // sends no signal.
    const_cast<TTaskNode*>(node)->DamageText = text; // the model's own node
    const QModelIndex cell = IndexOf(node, ColOutput);
    emit dataChanged(cell, cell, {DamageRole, Qt::ToolTipRole});
}

void TTaskListModel::ClearDamageTexts() {
    for (const auto& title : FTitles) {
        SetDamageText(title.get(), {});
        for (const auto& chapter : title->Children)
            SetDamageText(chapter.get(), {});
    }
}

QModelIndex TTaskListModel::parent(const QModelIndex& child) const {
    const TTaskNode* node = NodeOf(child);
    // A title's parent is the invalid root; a chapter's parent is its title's index in column 0.
    return node && node->Parent ? IndexOf(node->Parent) : QModelIndex();
}

int TTaskListModel::rowCount(const QModelIndex& parent) const {
    // Following Qt's tree convention, only column 0 has children.
    if (parent.column() > 0)
        return 0;
    const TTaskNode* node = NodeOf(parent);
    return int(node ? node->Children.size() : FTitles.size());
}

int TTaskListModel::columnCount(const QModelIndex&) const {
    return ColumnCount;
}

QVariant TTaskListModel::data(const QModelIndex& index, int role) const {
    const TTaskNode* node = NodeOf(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return CellText(*node, index.column());
    case Qt::ToolTipRole:
        // Tooltips are given only on the Title column of a repeating title and on the Output
        // column of a damaged row.
        if (index.column() == ColTitle && node->IsTitle() && node->RepeatsOthers())
            return RelationToolTip(*node);
        if (index.column() == ColOutput && !node->DamageText.isEmpty())
            return node->DamageText;
        return {};
    case DamageRole:
        return index.column() == ColOutput && !node->DamageText.isEmpty() ? QVariant(node->DamageText) : QVariant();
    case Qt::CheckStateRole:
        if (index.column() == ColTitle)
            return node->Checked != 0 ? Qt::Checked : Qt::Unchecked;
        return {};
    case ImageIndexRole:
        return index.column() == ColTitle ? QVariant(node->ImageIndex) : QVariant();
    default:
        return {};
    }
}

bool TTaskListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    TTaskNode* node = NodeOf(index);
    if (!node || role != Qt::CheckStateRole || index.column() != ColTitle)
        return false;
    // Any state other than Unchecked counts as checked. A request for the current state changes
    // nothing but still returns true. A real change goes through ClickCheckBox, so it also focuses
    // the row.
    const bool wanted = value.value<Qt::CheckState>() != Qt::Unchecked;
    if (wanted != (node->Checked != 0))
        ClickCheckBox(node);
    return true;
}

Qt::ItemFlags TTaskListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == ColTitle)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TTaskListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The captions follow the TColumn order, and the last column has a blank header.
    static const char* const captions[] = {"Title", "Start", "End", "Output File", ""};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(captions[section]) : QVariant();
}
