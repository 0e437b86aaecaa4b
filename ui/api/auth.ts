// Sign-in methods of the service (controller desktop_auth) and the session record they yield.
import { apiPostForm, clientPlatform } from '@/api/ServiceClient';
import { asNumber, asServiceRecord, textOf } from '@/api/serviceValues';

export interface AuthUser {
  id: string;
  username: string;
  displayName: string;
  mobile: string;
  avatar: string;
}

export interface AuthSession {
  token: string;
  /** Milliseconds since the Unix epoch, local clock. */
  signedInAt: number;
  user: AuthUser;
}

export interface QrTicket {
  ticket: string;
  pollSecret: string;
  /** What the QR code encodes; opaque to the client. */
  qrContent: string;
  /** Seconds. */
  expiresIn: number;
}

export interface SmsCodeResult {
  phone: string;
  /** Seconds before another code may be requested; at least 1. */
  cooldown: number;
}

export interface QrStatus {
  status: string;
  expiresIn: number;
  session?: AuthSession;
}

export interface SmsCredentials {
  phone: string;
  code: string;
}

const CONTROLLER = 'desktop_auth';
const DEFAULT_SMS_COOLDOWN = 60;
const DEFAULT_QR_EXPIRY = 300;

/** The bare 11-digit mainland mobile number, or the empty text when the input is not one. */
export function normalizePhone(input: string): string {
  let digits = String(input ?? '').replace(/\D/g, '');
  if (digits.length === 13 && digits.startsWith('86')) digits = digits.slice(2);
  return /^1[3-9]\d{9}$/.test(digits) ? digits : '';
}

/** The digits of an SMS code as typed, or the empty text when there are not 4 to 6 of them. */
export function normalizeSmsCode(input: string): string {
  const digits = String(input ?? '').replace(/\D/g, '');
  return digits.length >= 4 && digits.length <= 6 ? digits : '';
}

/** Builds a session from a sign-in answer; raises INVALID_AUTH_RESPONSE without key or userid. */
export function sessionFromAuthResponse(data: unknown, fallbackUsername = ''): AuthSession {
  const answer = asServiceRecord(data);
  const token = textOf(answer.key).trim();
  const id = textOf(answer.userid).trim();
  if (!token || !id) throw new Error('INVALID_AUTH_RESPONSE');
  const username = textOf(answer.username) || fallbackUsername;
  return {
    token,
    signedInAt: Date.now(),
    user: {
      id,
      username,
      displayName: textOf(answer.truename) || username,
      mobile: textOf(answer.usermobile),
      avatar: textOf(answer.useravatar),
    },
  };
}

export async function requestSmsCode(phoneInput: string): Promise<SmsCodeResult> {
  const phone = normalizePhone(phoneInput);
  if (!phone) throw new Error('SMS_PHONE_INVALID');
  const answer = asServiceRecord(await apiPostForm(CONTROLLER, 'send_sms', { phone }));
  const seconds = asNumber(answer.sms_time);
  // A missing, zero or unreadable cooldown falls back to the usual minute; the countdown
  // ticks in whole seconds.
  const cooldown = seconds !== 0 ? Math.max(1, Math.ceil(seconds)) : DEFAULT_SMS_COOLDOWN;
  return { phone: textOf(answer.phone) || phone, cooldown };
}

export async function smsSignIn(credentials: SmsCredentials, locale: string): Promise<AuthSession> {
  const phone = normalizePhone(credentials.phone);
  if (!phone) throw new Error('SMS_PHONE_INVALID');
  const code = normalizeSmsCode(credentials.code);
  if (!code) throw new Error('SMS_CODE_INVALID');
  const data = await apiPostForm(CONTROLLER, 'sms_login', {
    phone,
    code,
    client: clientPlatform(),
    locale,
    lang: locale,
  });
  return sessionFromAuthResponse(data, phone);
}

export async function createQrTicket(): Promise<QrTicket> {
  const answer = asServiceRecord(await apiPostForm(CONTROLLER, 'create', { client: clientPlatform() }));
  const ticket = textOf(answer.ticket);
  const pollSecret = textOf(answer.poll_secret);
  const qrContent = textOf(answer.qr_content);
  if (!ticket || !pollSecret || !qrContent) throw new Error('INVALID_SERVER_RESPONSE');
  const expires = asNumber(answer.expires_in);
  return { ticket, pollSecret, qrContent, expiresIn: expires !== 0 ? expires : DEFAULT_QR_EXPIRY };
}

export async function pollQrTicket(ticket: QrTicket): Promise<QrStatus> {
  const answer = asServiceRecord(
    await apiPostForm(CONTROLLER, 'status', {
      ticket: ticket.ticket,
      poll_secret: ticket.pollSecret,
    }),
  );
  const status = textOf(answer.status) || 'pending';
  const result: QrStatus = { status, expiresIn: asNumber(answer.expires_in) };
  if (status === 'authenticated') result.session = sessionFromAuthResponse(answer);
  return result;
}

export async function cancelQrTicket(ticket: QrTicket): Promise<void> {
  await apiPostForm(CONTROLLER, 'cancel', {
    ticket: ticket.ticket,
    poll_secret: ticket.pollSecret,
  });
}
