// SPDX-License-Identifier: GPL-3.0-or-later
// The five visitor windows, thin views over their models: frmPrevVisits, frmVisitDetails,
// frmPrevDownloads, frmReferers and frmTopDownloads. Each shows its model's grid, caption and
// fields and passes its tools' clicks to the model; opening another window goes through
// VisitorWindows, which owns the shared ones.
#pragma once

#include "PreviousDownloads.h"
#include "PreviousVisits.h"
#include "TopDownloads.h"
#include "TopReferrers.h"
#include "VisitDetails.h"
#include "VisitorWindow.h"

#include <QPointer>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;

namespace ostrel::console {

class VisitorWindows;

/** The previous visits and previous downloads windows: one address's records on one site. */
class frmAddressList : public VisitorWindow {
    Q_OBJECT
public:
    void GetPrev();

protected:
    /// `lookupLabel` stands before the address box; `mailCode` is the view the mail tool sends.
    frmAddressList(AddressList& model, const QString& lookupLabel, int16_t mailCode, VisitorWindowServices services,
        QWidget* owner);
    void onTool(const std::string& tool) override;

private:
    void refresh();

    AddressList& m_list;
    int16_t m_mailCode;
    QLineEdit* m_address = nullptr;
    QLabel* m_dns = nullptr;
};

class frmPrevVisits final : public frmAddressList {
    Q_OBJECT
public:
    frmPrevVisits(PreviousVisits& model, VisitorWindows& windows, VisitorWindowServices services, QWidget* owner);
    ~frmPrevVisits() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowVisitDetail(int row, int column);

    PreviousVisits& m_model;
    VisitorWindows& m_windows;
    QPointer<QWidget> m_details;  ///< the details window this window opened last
};

class frmVisitDetails final : public VisitorWindow {
    Q_OBJECT
public:
    frmVisitDetails(
        std::unique_ptr<VisitDetails> model, VisitorWindows& windows, VisitorWindowServices services, QWidget* owner);
    ~frmVisitDetails() override;
    VisitDetails& model() { return *m_model; }
    void FillGrid();

protected:
    void onTool(const std::string& tool) override;

private:
    std::unique_ptr<VisitDetails> m_model;
    VisitorWindows& m_windows;
};

class frmPrevDownloads final : public frmAddressList {
    Q_OBJECT
public:
    frmPrevDownloads(PreviousDownloads& model, VisitorWindowServices services, QWidget* owner);
};

class frmReferers final : public VisitorWindow {
    Q_OBJECT
public:
    frmReferers(TopReferrers& model, VisitorWindowServices services, QWidget* owner);
    void Load(int32_t currentSite);

protected:
    void onTool(const std::string& tool) override;

private:
    void refresh();
    TopReferrers& m_model;
    QComboBox* m_site = nullptr;
};

class frmTopDownloads final : public VisitorWindow {
    Q_OBJECT
public:
    frmTopDownloads(TopDownloads& model, VisitorWindowServices services, QWidget* owner);
    void Load(int32_t currentSite);

protected:
    void onTool(const std::string& tool) override;

private:
    void refresh();
    TopDownloads& m_model;
    QComboBox* m_site = nullptr;
    QDateEdit* m_date = nullptr;
};

}  // namespace ostrel::console
