// Stands in for the auth store: the chat test files mock '@/stores/auth' with it. Kept apart from
// the harness so that the mock does not load the screen it is mocked for.
import { reactive } from 'vue';

export const auth = reactive({
  initialized: true,
  isAuthenticated: true,
  user: { id: '7', displayName: '金小明', avatar: 'https://img.example/me.png' } as {
    id: string;
    displayName: string;
    avatar: string;
  } | null,
});
