// The payment code as an image: the service's text unchanged, drawn as a PNG data URL in the
// checkout's own size and colours.
import QRCode from 'qrcode';

export const PAYMENT_QR_OPTIONS = {
  width: 230,
  margin: 1,
  errorCorrectionLevel: 'M',
  color: { dark: '#102f31', light: '#ffffff' },
} as const;

export function paymentQrImage(content: string): Promise<string> {
  return QRCode.toDataURL(content, PAYMENT_QR_OPTIONS);
}
