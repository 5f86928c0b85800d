#include "update/device_link.h"

CDeviceLink::CDeviceLink(CSerialPort* port, CStatusWindow* statusWindow)
    : m_port(port), m_statusWindow(statusWindow)
{}

CDeviceLink::~CDeviceLink()
{
    if (m_port)
        m_port->Close();
}

bool CDeviceLink::Transact(std::uint8_t* reply, std::int32_t replyLength,
                           const std::uint8_t* request, std::int32_t requestLength,
                           std::int32_t* received)
{
    if (!m_port)
        return false;
    std::int32_t written = 0;
    std::int32_t read = 0;
    if (request && requestLength != 0)
        written = m_port->Write(requestLength, request);
    // The read is made even after a failed write: the reply cell then keeps its pre-set bytes
    // and the caller's own test reports the exchange.
    if (reply && replyLength != 0)
        read = m_port->Read(replyLength, reply);
    if (received)
        *received = read > 0 ? read : 0;
    return written != -1 && read != -1;
}

bool CDeviceLink::SendCommand(std::uint8_t command)
{
    // Pre-set to a value the echo cannot have, so silence never passes as an echo.
    std::uint8_t echo = command == 0 ? 1 : 0;
    if (!Transact(&echo, 1, &command, 1)) {
        ShowError("Communication error e1", kBoxIconHand);
        return false;
    }
    if (echo != command) {
        ShowError("Communication error e2", kBoxIconHand);
        return false;
    }
    return true;
}

void CDeviceLink::ShowStatus(const std::string& text)
{
    if (m_statusWindow && m_statusWindow->IsWindow())
        m_statusWindow->SetWindowText(text);
}
