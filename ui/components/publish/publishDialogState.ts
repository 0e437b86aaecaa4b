// Whether the publishing dialog is open: the sidebar's button opens it, the dialog asks to close.
import { defineModuleState } from '@/state/moduleState';

export const publishDialog = defineModuleState(() => ({ open: false }));
