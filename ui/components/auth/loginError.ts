// Turns a sign-in error code into the catalog key the panel shows.

/** The catalog key for an error code, or the empty text when there is nothing to show. */
export function loginErrorKey(code: string): string {
  if (!code) return '';
  switch (code) {
    case 'SMS_PHONE_INVALID':
      return 'auth.phoneInvalid';
    case 'SMS_CODE_INVALID':
      return 'auth.codeInvalid';
    case 'SMS_SEND_FAILED':
      return 'auth.smsSendFailed';
    case 'INVALID_AUTH_RESPONSE':
    case 'INVALID_SERVER_RESPONSE':
      return 'auth.invalidResponse';
  }
  const lower = code.toLowerCase();
  if (lower.includes('network') || lower.includes('timeout')) return 'auth.networkError';
  return 'auth.smsLoginFailed';
}
