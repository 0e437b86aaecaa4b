// The one mock of the service client for the UI tests. A test file replaces the client with
//
//   vi.mock('@/api/ServiceClient', (original) =>
//     import('../support/serviceClient').then((support) => support.mockServiceClient(original)),
//   );
//
// and reaches the mocked call forms through `service`, resetting them with `service.reset()`.
// The envelope helpers and V1ApiError stay real; only what talks to the network is replaced.
import { vi, type Mock } from 'vitest';

type ServiceClientModule = typeof import('@/api/ServiceClient');

const CALL_FORMS = [
  'apiRequest',
  'apiGet',
  'apiGetPage',
  'apiPostForm',
  'apiPostFormPage',
  'apiPostJson',
  'apiUpload',
] as const;

/** A call form as the tests see it: controller, method, then what the form takes. */
type CallForm = (controller: string, method: string, ...rest: unknown[]) => Promise<unknown>;

interface MockedParts {
  apiRequest: Mock<(path: string, options?: unknown) => Promise<unknown>>;
  apiGet: Mock<(controller: string, method: string, query?: Record<string, unknown>) => Promise<unknown>>;
  apiGetPage: Mock<(controller: string, method: string, query?: Record<string, unknown>) => Promise<unknown>>;
  apiPostForm: Mock<
    (controller: string, method: string, params?: Record<string, unknown>, options?: unknown) => Promise<unknown>
  >;
  apiPostFormPage: Mock<(controller: string, method: string, params?: Record<string, unknown>) => Promise<unknown>>;
  apiPostJson: Mock<(controller: string, method: string, params: object) => Promise<unknown>>;
  apiUpload: Mock<CallForm>;
  clientPlatform: Mock<() => string>;
  setApiToken: Mock<(token: string) => void>;
  currentApiToken: Mock<() => string>;
}

/** The platform the sign-in calls report while the client is mocked. */
export const MOCK_PLATFORM = 'macos';

// The mocks of the current test file. This module must not import the client itself: the mock
// factory below runs while the client is being loaded.
let parts: MockedParts | null = null;

function mocked(): MockedParts {
  if (!parts) throw new Error('the service client is not mocked in this test file');
  return parts;
}

export async function mockServiceClient(
  importOriginal: () => Promise<ServiceClientModule>,
): Promise<ServiceClientModule> {
  const real = await importOriginal();
  parts = {
    apiRequest: vi.fn(),
    apiGet: vi.fn(),
    apiGetPage: vi.fn(),
    apiPostForm: vi.fn(),
    apiPostFormPage: vi.fn(),
    apiPostJson: vi.fn(),
    apiUpload: vi.fn(),
    clientPlatform: vi.fn(() => MOCK_PLATFORM),
    setApiToken: vi.fn(),
    currentApiToken: vi.fn(() => ''),
  };
  // The mocks take looser types than the generic call forms; the tests feed them plain answers.
  return { ...real, ...parts } as unknown as ServiceClientModule;
}

/** The mocked client, by what the tests call. */
export const service = {
  get get() {
    return mocked().apiGet;
  },
  get getPage() {
    return mocked().apiGetPage;
  },
  get post() {
    return mocked().apiPostForm;
  },
  get postPage() {
    return mocked().apiPostFormPage;
  },
  get postJson() {
    return mocked().apiPostJson;
  },
  get upload() {
    return mocked().apiUpload;
  },
  get setApiToken() {
    return mocked().setApiToken;
  },
  /** Forgets every call and queued answer; the token holder answers no token again. */
  reset(): void {
    const current = mocked();
    for (const name of CALL_FORMS) current[name].mockReset();
    current.setApiToken.mockReset();
    current.currentApiToken.mockReset().mockReturnValue('');
    current.clientPlatform.mockReset().mockReturnValue(MOCK_PLATFORM);
  },
};
