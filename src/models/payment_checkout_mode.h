#pragma once

// How the customer pays: at the cashier, or through a Papi payment link.
enum class PaymentCheckoutMode { manual, papiSandbox };
