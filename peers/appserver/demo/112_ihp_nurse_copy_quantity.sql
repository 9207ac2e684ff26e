-- The copy dialog "护士抄送管理": its quantity column is a number the nurse may type into (the
-- dialog opens it on drug and item rows and refuses a quantity that is no number above zero).
update t_sys_app_detail set content = replace(content, 'f:qt,n:数量,w:50;',
    'f:qt,n:数量,w:50,dt:float;')
  where id = 'fmNurAdviceCopy_SG' and content not like '%f:qt,n:数量,w:50,dt:%';
