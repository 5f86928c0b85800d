#include "shell/qt/press_worker.h"

#include <chrono>

#include "services/open_failure_words.h"

namespace {

thread_local CPressWorker* t_press = nullptr;

}  // namespace

CPressWorker::CPressWorker()
    : m_statusLine(m_abandoned, [this](const QString& text) { emit StatusText(text); })
{
}

CPressWorker::~CPressWorker()
{
    Abandon();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void CPressWorker::Start(const std::string& portName)
{
    m_thread = std::thread([this, portName] { Run(portName); });
}

void CPressWorker::Run(const std::string& portName)
{
    t_press = this;
    const SPressOutcome outcome = RunUpdate(portName, &m_statusLine, nullptr, &m_abandoned);
    t_press = nullptr;
    if (!m_abandoned) {
        emit Finished(outcome);
    }
}

void CPressWorker::Answer(int answer)
{
    {
        const std::lock_guard lock(m_mutex);
        m_answer = answer;
    }
    m_wake.notify_all();
}

void CPressWorker::Abandon()
{
    {
        const std::lock_guard lock(m_mutex);
        m_abandoned = true;
    }
    m_wake.notify_all();
}

CPressWorker* CPressWorker::OnThisThread()
{
    return t_press;
}

int CPressWorker::AskBox(const std::string& text, unsigned style)
{
    std::unique_lock lock(m_mutex);
    m_answer.reset();
    if (!m_abandoned) {
        // The protocol's texts are single-byte.
        emit BoxRequested(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())),
                          style);
    }
    m_wake.wait(lock, [this] { return m_answer.has_value() || m_abandoned; });
    return m_answer.value_or(UnansweredBoxAnswer(style));
}

void CPressWorker::Pause(unsigned milliseconds)
{
    // A press whose window has gone need not keep its pauses: the line is stopped already.
    std::unique_lock lock(m_mutex);
    m_wake.wait_for(lock, std::chrono::milliseconds(milliseconds),
                    [this] { return m_abandoned.load(); });
}

void CPressWorker::ShowProgress(const SProgress& progress)
{
    if (!m_abandoned) {
        emit Progress(progress);
    }
}

void CPressWorker::ShowOtherOpeners(const std::string& device,
                                    const std::vector<SDeviceOpener>& openers)
{
    if (!m_abandoned) {
        emit OtherOpeners(QString::fromLocal8Bit(DescribeOtherOpeners(device, openers)));
    }
}
