#pragma once
// The options dialog: the per-database preferences of the settings, one page
// per group, as the book's preference store offers them. OK writes every
// control shown back and stores the preferences in the database; Cancel changes nothing, apart from what acts at once: moving a
// section of the New Contact page, Undefine Myself, Run Scripts and Clean up
// change log.
//
//   TFmOptions dialog;  if (dialog.Execute()) ... // the preferences are stored

#include "data/IntfPreferenceStore.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class IMaintenance;
class TStationSettings;

class TFmOptions : public QDialog {
    Q_OBJECT
public:
    explicit TFmOptions(QWidget* parent = nullptr);

    // Fills, shows modally and stores on OK; true only when ended with OK.
    bool Execute();

    // What the dialog reads and changes in the address book beside the
    // preferences, handed over by its creator; unset, the dialog shows no
    // book's data and Run Scripts and Clean up change log do nothing.
    void SetMaintenance(IMaintenance* Maintenance) { Maintenance_ = Maintenance; }
    void SetPredefinedSectionNames(std::function<QStringList()> Names) { SectionNames_ = std::move(Names); }
    void SetContactNames(std::function<QString(qint64 Id)> NameOf) { ContactName_ = std::move(NameOf); }
    // Where OK saves the preferences, and which the dialog shows; unset, the
    // current layout's store (DbSettings) and its set. A preference the store
    // does not offer keeps its value.
    void SetPreferenceStore(IPreferenceStore* Store);

    // Every control from its preference, and back (what OK writes).
    void FillControls();
    void StoreControls();
    // The New Contact page: the predefined sections, less those in use.
    void FillSections();
    // ">" (toUsed) or "<" on the person's or the company's lists: moves the
    // first selected entry and sets the preference at once.
    void MoveSection(bool company, bool toUsed);
    void UndefineMyself();
    void RunScripts();
    void ClearChangeLog();

    QTabWidget* Pages;
    QLabel* MySelfLb;
    QLabel* LbMySelf;
    QPushButton* BnMyself;
    QListWidget* LstLeft;
    QListWidget* LstRight;
    QListWidget* LstLeft2;
    QListWidget* LstRight2;
    QLabel* Lbcodepage;
    QLabel* LbDbVersion;
    QLineEdit* EdDb;
    QPushButton* BnSql;
    QPushButton* BnClearLog;
    QCheckBox* ChkDateFormat;
    QCheckBox* ChkListBySurname;
    QCheckBox* ChkMultiRel;
    QSpinBox* EdDropdownCount;
    QFontComboBox* EditFontComboBox;
    QFontComboBox* ListFontComboBox;
    QFontComboBox* CategoryFontComboBox;
    QPushButton* BnOK;
    QPushButton* BnCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TStationSettings& Settings() const;
    QWidget* AddPage(const char* objectName, const char* caption);
    void AddSectionLists(QWidget* page, const char* caption, QListWidget*& available, QListWidget*& used,
                         bool company);
    void ShowMyself();
    bool Offered(bool TPreferenceOffer::*Offer) const { return !Offer || Offer_.*Offer; }

    IMaintenance* Maintenance_ = nullptr;
    IPreferenceStore* Store_ = nullptr;
    TPreferenceOffer Offer_;
    std::function<QStringList()> SectionNames_;
    std::function<QString(qint64)> ContactName_;
};

// The sections of a list as the preference holds them ("Personal, Work").
QString SectionPreferenceText(const QStringList& names);
