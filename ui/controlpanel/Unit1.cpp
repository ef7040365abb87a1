#include "Unit1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <exception>

#include "GraphChart.h"
#include "PanelFont.h"
#include "SamplingPeriod.h"
#include "SetPointMarks.h"
#include "StoreGraph.h"
#include "TypedLengthValidator.h"
#include "Unit2.h"
#include "Unit3.h"

namespace pidterm {

namespace {

constexpr QSize kOuterSize{725, 536};
constexpr QPoint kPosition{310, 150};

// What the operator may type into a parameter field; a parameter read may show more.
constexpr int kTypedLength = 5;

// Where the graph windows appear, right of and below the panel's frame.
constexpr int kT_FormOffset = 25;
constexpr int kPID_FormOffset = 50;

// The attempts' timer ticks ten times a second and the keeper says when an attempt is due. Were
// it to tick once a second, a tick that comes a little before the second is up (a timer's ticks
// keep to their own schedule, not to when the last attempt began) would put the attempt off by
// a whole second.
constexpr auto kRetryTick = std::chrono::milliseconds(LinkKeeper::kRetryInterval) / 10;

struct LabelRow {
    QLabel* TForm1::*member;
    const char* name;
    const char* caption;
    QRect geometry;
    bool sizedToText;
};

struct EditRow {
    QLineEdit* TForm1::*member;
    const char* name;
    QRect geometry;
};

struct ButtonRow {
    QPushButton* TForm1::*member;
    const char* name;
    const char* caption;
    QRect geometry;
};

}  // namespace

TForm1::TForm1(const ControlPanel::Services& services, ExceptionDisplay& exceptionDisplay,
               QWidget* parent, RunClock* clock)
    : OuterSizedWindow(kOuterSize, kPosition, parent),
      m_exceptionDisplay(exceptionDisplay),
      m_fatalEnd(*this, services.processEnd),
      m_timeline(clock != nullptr ? *clock : m_steadyClock),
      m_panel({services.channel, services.pause, m_fatalEnd, services.messages,
               services.commPortsList, services.portOptions, services.recorder, &m_timeline,
               services.clock, services.stableLinkFolder},
              *this) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    setFont(PanelFont(11, false));

    CreateLabels();
    CreateEdits();
    CreateButtons();
    SetTabOrder();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kSamplingPeriod);
    Timer1->setTimerType(Qt::PreciseTimer);  // five samples a second, not about five

    CreateLinkControls();
    // The graph windows come before FormCreate, so that no handler ever meets the panel
    // without them; they stay hidden until their check boxes are ticked.
    CreateGraphWindows();
    ConnectHandlers();
    FormCreate();
}

void TForm1::CreateLabels() {
    StaticText1 = new QLabel(QStringLiteral("Vorlix based PID regulator terminal program"), this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setGeometry(40, 16, 641, 49);
    StaticText1->setFont(PanelFont(24, true));
    StaticText1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    static const LabelRow rows[] = {
        {&TForm1::Label7, "Label7", "Temperature", {24, 96, 169, 25}, false},
        {&TForm1::Label8, "Label8", "Regulation_Range", {24, 136, 151, 20}, true},
        {&TForm1::Label9, "Label9", "PWM_Resolution", {24, 176, 161, 25}, false},
        {&TForm1::Label1, "Label1", "Prop_Gain", {312, 88, 86, 20}, false},
        {&TForm1::Label2, "Label2", "Intl_Gain", {312, 128, 89, 20}, false},
        {&TForm1::Label3, "Label3", "Deri_Gain", {312, 168, 89, 25}, false},
        {&TForm1::Label4, "Label4", "Prop_Limit", {520, 88, 105, 25}, false},
        {&TForm1::Label5, "Label5", "Intl_Limit", {520, 128, 97, 25}, false},
        {&TForm1::Label6, "Label6", "Deri_Limit", {520, 168, 82, 20}, true},
    };
    for (const LabelRow& row : rows) {
        auto* label = new QLabel(QString::fromLatin1(row.caption), this);
        label->setObjectName(QString::fromLatin1(row.name));
        label->setFont(PanelFont(16, true));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setGeometry(row.geometry);
        if (row.sizedToText) {
            label->adjustSize();
        }
        this->*row.member = label;
    }
}

void TForm1::CreateEdits() {
    static const EditRow rows[] = {
        {&TForm1::T_Edit, "T_Edit", {184, 96, 73, 21}},
        {&TForm1::RR_Edit, "RR_Edit", {184, 136, 73, 21}},
        {&TForm1::PWM_Edit, "PWM_Edit", {184, 176, 73, 21}},
        {&TForm1::PG_Edit, "PG_Edit", {400, 88, 81, 21}},
        {&TForm1::IG_Edit, "IG_Edit", {400, 128, 81, 21}},
        {&TForm1::DG_Edit, "DG_Edit", {400, 168, 81, 21}},
        {&TForm1::PL_Edit, "PL_Edit", {608, 88, 81, 21}},
        {&TForm1::IL_Edit, "IL_Edit", {608, 128, 81, 21}},
        {&TForm1::DL_Edit, "DL_Edit", {608, 168, 81, 21}},
    };
    for (const EditRow& row : rows) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(row.name));
        edit->setFont(PanelFont(11, false));
        edit->setGeometry(row.geometry);
        edit->setMaxLength(kTypedLength);
        // A parameter read may show a longer text (SetFieldText raises the limit for it); the
        // validator keeps typing from making or keeping a field longer than five characters.
        edit->setValidator(new TypedLengthValidator(kTypedLength, edit));
        this->*row.member = edit;
    }
    T_Edit->setLayoutDirection(Qt::LeftToRight);
}

void TForm1::CreateButtons() {
    static const ButtonRow rows[] = {
        {&TForm1::Save_Button,
         "Save_Button",
         "SAVE  REGULATOR  PARAMETERS  IN  Vorlix's FLASH ",
         {152, 224, 537, 33}},
        {&TForm1::Start_Button, "Start_Button", "START construction of graph", {24, 288, 201, 41}},
        {&TForm1::Clear_Button, "Clear_Button", "CLEAR graphs", {24, 344, 201, 41}},
        {&TForm1::Stop_Button, "Stop_Button", "STOP construction of graph", {24, 400, 201, 41}},
        {&TForm1::Connect_Button, "Connect_Button", "CONNECT with Vorlix", {488, 288, 201, 41}},
        {&TForm1::Exit_Button, "Exit_Button", "EXIT", {488, 400, 201, 41}},
    };
    for (const ButtonRow& row : rows) {
        auto* button = new QPushButton(QString::fromLatin1(row.caption), this);
        button->setObjectName(QString::fromLatin1(row.name));
        button->setFont(PanelFont(11, true));
        button->setGeometry(row.geometry);
        button->setAutoDefault(false);
        button->setDefault(false);
        this->*row.member = button;
    }

    T_CheckBox = new QCheckBox(QStringLiteral("Show Temperature Graph"), this);
    T_CheckBox->setObjectName(QStringLiteral("T_CheckBox"));
    T_CheckBox->setGeometry(256, 296, 225, 25);
    P_CheckBox = new QCheckBox(QStringLiteral("Show PlD Constituents Graph"), this);
    P_CheckBox->setObjectName(QStringLiteral("P_CheckBox"));
    P_CheckBox->setGeometry(256, 328, 225, 33);
    for (QCheckBox* box : {T_CheckBox, P_CheckBox}) {
        box->setFont(PanelFont(13, false));
    }

    CommPortsBox = new PortComboBox(this);
    CommPortsBox->setObjectName(QStringLiteral("CommPortsBox"));
    CommPortsBox->setFont(PanelFont(11, false));
    CommPortsBox->setGeometry(576, 352, 113, 21);
    CommPortsBox->setEditable(false);
}

void TForm1::SetTabOrder() {
    QWidget* const order[] = {PG_Edit,        IG_Edit,      DG_Edit,      PL_Edit,      IL_Edit,
                              DL_Edit,        T_Edit,       RR_Edit,      PWM_Edit,     Save_Button,
                              T_CheckBox,     P_CheckBox,   Start_Button, Clear_Button, Stop_Button,
                              Connect_Button, CommPortsBox, Exit_Button};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
    StaticText1->setFocusPolicy(Qt::NoFocus);
}

void TForm1::ConnectHandlers() {
    connect(Connect_Button, &QPushButton::clicked, this, &TForm1::Connect_ButtonClick);
    connect(Save_Button, &QPushButton::clicked, this, &TForm1::Save_ButtonClick);
    connect(Exit_Button, &QPushButton::clicked, this, &TForm1::Exit_ButtonClick);
    connect(Start_Button, &QPushButton::clicked, this, &TForm1::Start_ButtonClick);
    connect(Stop_Button, &QPushButton::clicked, this, &TForm1::Stop_ButtonClick);
    connect(Clear_Button, &QPushButton::clicked, this, &TForm1::Clear_ButtonClick);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    CommPortsBox->SetDropDownHandler([this] { CommPortsBoxDropDown(); });
    // Every change of the checked state, by the operator or by the program.
    connect(T_CheckBox, &QCheckBox::toggled, this, &TForm1::T_CheckBoxClick);
    connect(P_CheckBox, &QCheckBox::toggled, this, &TForm1::P_CheckBoxClick);
}

// Owned by the panel, so that neither has a task-bar entry of its own, as the program's one
// entry is the panel's.
void TForm1::CreateGraphWindows() {
    T_Form = new TT_Form(this);
    PID_Form = new TPID_Form(this);
    ControlPanelView& view = *this;
    m_sampling = std::make_unique<SamplingController>(
        m_panel, view,
        SamplingController::Series{*T_Form->Series1, *PID_Form->Series1, *PID_Form->Series2,
                                   *PID_Form->Series3});
    T_Form->AttachTimeline(m_timeline);
    PID_Form->AttachTimeline(m_timeline);
    T_Form->SetFormCloseHandler([this] { T_CheckBox->setChecked(false); });
    PID_Form->SetFormCloseHandler([this] { P_CheckBox->setChecked(false); });
}

// The timer of the attempts; the notice and "Stop trying" are made at the first lost link kept,
// so that the panel holds exactly its own controls until then.
void TForm1::CreateLinkControls() {
    RetryTimer = new QTimer(this);
    RetryTimer->setObjectName(QStringLiteral("RetryTimer"));
    RetryTimer->setInterval(kRetryTick);
    connect(RetryTimer, &QTimer::timeout, this, &TForm1::RetryTimerTimer);
}

// Below the panel's own controls, where its layout leaves the window empty, in a strip of their
// own that keeps them out of the panel's tab order.
void TForm1::CreateLinkStrip() {
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("LinkStrip"));
    strip->setGeometry(24, 452, 665, 36);
    LinkNotice = new QLabel(strip);
    LinkNotice->setObjectName(QStringLiteral("LinkNotice"));
    LinkNotice->setGeometry(0, 0, 552, 36);
    LinkNotice->setWordWrap(true);
    StopTrying_Button = new QPushButton(QStringLiteral("Stop trying"), strip);
    StopTrying_Button->setObjectName(QStringLiteral("StopTrying_Button"));
    StopTrying_Button->setGeometry(568, 4, 97, 28);
    StopTrying_Button->setAutoDefault(false);
    connect(StopTrying_Button, &QPushButton::clicked, this, &TForm1::StopTrying_ButtonClick);
    strip->show();
}

void TForm1::RetryTimerTimer() {
    Guarded([this] { m_panel.RetryLink(); });
}

void TForm1::StopTrying_ButtonClick() {
    Guarded([this] { m_panel.StopTrying(); });
}

void TForm1::ShowLinkNotice(const std::string& notice, bool retrying) {
    const QString text = QString::fromStdString(notice);
    if (LinkNotice == nullptr) {
        if (text.isEmpty()) return;
        CreateLinkStrip();
    }
    LinkNotice->setText(text);
    LinkNotice->setVisible(!text.isEmpty());
    StopTrying_Button->setVisible(retrying);
    T_Form->ShowLinkNotice(text);
    PID_Form->ShowLinkNotice(text);
}

void TForm1::SetRetryTimer(bool running) {
    if (!running) {
        RetryTimer->stop();
    } else if (!RetryTimer->isActive()) {
        RetryTimer->start();
    }
}

void TForm1::FatalEnd::Exit(int code) {
    m_form.T_Form->AbandonExport();
    m_form.PID_Form->AbandonExport();
    m_end.Exit(code);
    std::terminate();  // not reached: Exit never returns, which the compiler cannot see here
}

template <typename Handler>
void TForm1::Guarded(Handler handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        m_exceptionDisplay.Show(error);
    }
}

void TForm1::FormCreate() {
    Guarded([this] { m_panel.Start(); });
}

void TForm1::Connect_ButtonClick() {
    Guarded([this] { m_panel.Connect(); });
}

void TForm1::CommPortsBoxDropDown() {
    Guarded([this] { m_panel.RefreshPorts(); });
}

void TForm1::Save_ButtonClick() {
    Guarded([this] { m_panel.Save(); });
}

void TForm1::Exit_ButtonClick() {
    Guarded([this] { close(); });
}

void TForm1::Start_ButtonClick() {
    Guarded([this] { m_sampling->Start(); });
}

void TForm1::Stop_ButtonClick() {
    Guarded([this] { m_sampling->Stop(); });
}

void TForm1::Clear_ButtonClick() {
    Guarded([this] {
        m_sampling->Clear();
        // The series refitted the axes as they emptied, before the timeline dropped its steps.
        T_Form->TimelineChanged();
    });
}

void TForm1::Timer1Timer() {
    Guarded([this] { m_sampling->Tick(); });
}

void TForm1::T_CheckBoxClick() {
    Guarded([this] { ShowGraphWindow(T_Form, T_CheckBox, kT_FormOffset); });
}

void TForm1::P_CheckBoxClick() {
    Guarded([this] { ShowGraphWindow(PID_Form, P_CheckBox, kPID_FormOffset); });
}

// Placed from where the panel is now: pos() of a window is its frame's top left corner.
void TForm1::ShowGraphWindow(OuterSizedWindow* window, const QCheckBox* box, int offset) {
    if (box->isChecked()) {
        window->PlaceOnScreen(pos() + QPoint(offset, offset));
        window->show();
    } else {
        window->hide();
    }
}

// The graph windows are top-level too, and Qt would go on while any of them is shown.
void TForm1::closeEvent(QCloseEvent* event) {
    OuterSizedWindow::closeEvent(event);
    if (event->isAccepted()) {
        QCoreApplication::exit(0);
    }
}

QLineEdit* TForm1::FieldEdit(ParamField field) const {
    switch (field) {
        case ParamField::T:
            return T_Edit;
        case ParamField::PG:
            return PG_Edit;
        case ParamField::IG:
            return IG_Edit;
        case ParamField::DG:
            return DG_Edit;
        case ParamField::PL:
            return PL_Edit;
        case ParamField::IL:
            return IL_Edit;
        case ParamField::DL:
            return DL_Edit;
        case ParamField::RR:
            return RR_Edit;
        case ParamField::PWM:
            return PWM_Edit;
    }
    std::terminate();
}

std::vector<QWidget*> TForm1::GroupControls(ControlGroup group) const {
    switch (group) {
        case ControlGroup::Parameters:
            return {Label1,  Label2,  Label3,  Label4,  Label5,  Label6,
                    Label7,  Label8,  Label9,  T_Edit,  RR_Edit, PWM_Edit,
                    PG_Edit, IG_Edit, DG_Edit, PL_Edit, IL_Edit, DL_Edit};
        case ControlGroup::Graph:
            return {Start_Button, Clear_Button, Stop_Button, T_CheckBox, P_CheckBox};
        case ControlGroup::Save: {
            std::vector<QWidget*> controls{Save_Button};
            controls.insert(controls.end(), m_saveGroupMore.begin(), m_saveGroupMore.end());
            return controls;
        }
        case ControlGroup::Connection:
            return {Connect_Button, CommPortsBox};
    }
    return {};
}

void TForm1::SetPortNames(const std::vector<std::string>& names) {
    CommPortsBox->clear();
    for (const std::string& name : names) {
        CommPortsBox->addItem(
            QString::fromLocal8Bit(name.data(), static_cast<qsizetype>(name.size())));
    }
    CommPortsBox->setCurrentIndex(names.empty() ? -1 : 0);
}

int TForm1::SelectedPortIndex() const {
    return CommPortsBox->currentIndex();
}

void TForm1::SelectPort(int index) {
    CommPortsBox->setCurrentIndex(index);
}

void TForm1::AddToSaveGroup(QWidget* control) {
    control->setEnabled(Save_Button->isEnabled());
    m_saveGroupMore.push_back(control);
}

void TForm1::SetGroupEnabled(ControlGroup group, bool enabled) {
    for (QWidget* control : GroupControls(group)) {
        control->setEnabled(enabled);
    }
}

void TForm1::SetSaveBusy(bool busy) {
    if (busy) {
        Save_Button->setCursor(Qt::WaitCursor);
        // The save blocks this thread for seconds; without a pass of the event loop the new
        // cursor would only reach the window system after it, together with its reset. Input is
        // held back meanwhile, so no handler runs inside the save.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    } else {
        Save_Button->unsetCursor();
    }
}

std::string TForm1::FieldText(ParamField field) const {
    return FieldEdit(field)->text().toLatin1().toStdString();
}

// As the operator would type them; the regulator gets them at the next SAVE.
void TForm1::PutGains(const GainTexts& gains) {
    SetFieldText(ParamField::PG, gains.propGain);
    SetFieldText(ParamField::IG, gains.intlGain);
    SetFieldText(ParamField::DG, gains.deriGain);
}

void TForm1::SetFieldText(ParamField field, const std::string& bytes) {
    QLineEdit* edit = FieldEdit(field);
    const QString text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // QLineEdit cuts a text set from code at its limit; the regulator's value must show whole,
    // or the next save would write back a shortened one.
    edit->setMaxLength(std::max(kTypedLength, static_cast<int>(text.size())));
    edit->findChild<TypedLengthValidator*>(QString(), Qt::FindDirectChildrenOnly)->Accept(text);
    edit->setText(text);
}

void TForm1::StartSamplingTimer() {
    if (!Timer1->isActive()) Timer1->start();  // start() would restart a running period
}

void TForm1::StopSamplingTimer() {
    Timer1->stop();
}

// The timeline has taken the new reference already (the panel reports to it first) and draws
// it from the next sample on; the axes make room for its band.
void TForm1::ShowSetPointReference(const std::optional<SetPointReference>&) {
    T_Form->TimelineChanged();
    PID_Form->TimelineChanged();
}

// On the panel too: with both graph windows hidden it is the only place the operator looks.
void TForm1::ShowRecordingNotice(const std::string& notice) {
    const QString text = QString::fromStdString(notice);  // the recorder's texts are UTF-8
    if (RecordingNotice == nullptr && !text.isEmpty()) CreateRecordingNotice();
    if (RecordingNotice != nullptr) {
        RecordingNotice->setText(text);
        RecordingNotice->setToolTip(text);  // a long path is cut in the label
        RecordingNotice->setVisible(!text.isEmpty());
    }
    T_Form->ShowRecordingNotice(text);
    PID_Form->ShowRecordingNotice(text);
}

// Between the graph check boxes and Exit, where the panel's layout leaves room; made at the
// first notice, so that the panel holds exactly its own controls until then.
void TForm1::CreateRecordingNotice() {
    RecordingNotice = new QLabel(this);
    RecordingNotice->setObjectName(QStringLiteral("RecordingNotice"));
    RecordingNotice->setGeometry(240, 392, 232, 58);
    RecordingNotice->setWordWrap(true);
    RecordingNotice->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

}  // namespace pidterm
